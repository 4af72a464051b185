<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="cs_CZ">
<context>
    <name>Alert</name>
    <message>
        <source>the display thread, which moves the needle</source>
        <extracomment>Fills %2 of the text above</extracomment>
        <translation>vlákno zobrazení, které pohybuje ručičkou</translation>
    </message>
    <message>
        <source>the sound server&apos;s client thread, which brings in the sound</source>
        <extracomment>Fills %2 of the text above; the sound server is PulseAudio or PipeWire</extracomment>
        <translation>klientské vlákno zvukového serveru, které přivádí zvuk</translation>
    </message>
    <message>
        <source>the analysis thread, which finds the note</source>
        <extracomment>Fills %2 of the text above</extracomment>
        <translation>vlákno analýzy, které zjišťuje tón</translation>
    </message>
    <message>
        <source>Quit</source>
        <extracomment>The one button of an alert; pressing it ends the program</extracomment>
        <translation>Ukončit</translation>
    </message>
    <message>
        <source>The Tuner Cannot Start</source>
        <extracomment>Title of the alert shown when the system refuses the program something it needs (a thread, memory)</extracomment>
        <translation>Ladičku nelze spustit</translation>
    </message>
    <message>
        <source>The system refused %1 a thread it needs: %2 (%3).

The system said: %4.

The system&apos;s limit on tasks may be too low. Close other programs or raise the limit, then start %1 again.</source>
        <extracomment>%1 the program&apos;s name (Fretlume), %2 which thread (one of the three texts that follow, e.g. &apos;the display thread, which moves the needle&apos;), %3 the thread&apos;s technical name (e.g. fl-display), %4 the system&apos;s own message (e.g. &apos;Resource temporarily unavailable&apos;). A &apos;task&apos; is a process or thread.</extracomment>
        <translation>Systém odmítl přidělit programu %1 vlákno, které potřebuje: %2 (%3).

Systém hlásí: %4.

Systémový limit počtu úloh je možná příliš nízký. Zavřete jiné programy nebo limit zvyšte a pak %1 spusťte znovu.</translation>
    </message>
    <message>
        <source>Audio Initlization Error</source>
        <extracomment>Title of the alert shown when audio input cannot be started. (The English source is misspelt on purpose; translate the meaning: &apos;Audio initialization error&apos;.)</extracomment>
        <translation>Chyba inicializace zvuku</translation>
    </message>
    <message>
        <source>An error occured during audio initilization.

Please make sure your default audio input device is set to 44.1 Khz.</source>
        <extracomment>Text of that alert; the English is misspelt on purpose: translate the meaning (&apos;An error occurred during audio initialization. Please make sure your default audio input device is set to 44.1 kHz.&apos;), correctly spelt, keeping the empty line between the two sentences.</extracomment>
        <translation>Při inicializaci zvuku došlo k chybě.

Ujistěte se, že vaše výchozí vstupní zvukové zařízení je nastaveno na 44,1 kHz.</translation>
    </message>
    <message>
        <source>The system refused %1 the memory it needs: %2.

The system said: %3.

The system&apos;s limit on memory may be too low. Raise the limit, then start %1 again.</source>
        <extracomment>%1 the program&apos;s name, %2 what the memory was for (one of the texts that follow), %3 the system&apos;s own message (e.g. &apos;Cannot allocate memory&apos;)</extracomment>
        <translation>Systém odmítl přidělit programu %1 paměť, kterou potřebuje: %2.

Systém hlásí: %3.

Systémový limit paměti je možná příliš nízký. Zvyšte limit a pak %1 spusťte znovu.</translation>
    </message>
    <message>
        <source>the stack of a thread it needs</source>
        <extracomment>Fills %2 of the text above</extracomment>
        <translation>zásobník vlákna, které potřebuje</translation>
    </message>
    <message>
        <source>the connection to the sound server</source>
        <extracomment>Fills %2 of the text above</extracomment>
        <translation>spojení se zvukovým serverem</translation>
    </message>
    <message>
        <source>What went wrong: no sound server answered at %1 (%2).</source>
        <extracomment>Shown below the audio alert&apos;s text, naming the real cause. %1 the server&apos;s address (e.g. unix:/run/user/1000/pulse/native), %2 the system&apos;s reason (e.g. &apos;Connection refused&apos;). A sound server is PulseAudio or PipeWire.</extracomment>
        <translation>Co se pokazilo: na adrese %1 neodpověděl žádný zvukový server (%2).</translation>
    </message>
    <message>
        <source>What went wrong: no sound server answered, and no JACK server or ALSA input device could be opened either.</source>
        <extracomment>Below the audio alert&apos;s text. JACK and ALSA are names: keep them.</extracomment>
        <translation>Co se pokazilo: neodpověděl žádný zvukový server a nepodařilo se otevřít ani server JACK, ani vstupní zařízení ALSA.</translation>
    </message>
    <message>
        <source>What went wrong: the sound server at %1 has no input device.</source>
        <extracomment>Below the audio alert&apos;s text; %1 the server&apos;s address. An input device is a microphone or line input.</extracomment>
        <translation>Co se pokazilo: zvukový server na adrese %1 nemá žádné vstupní zařízení.</translation>
    </message>
    <message>
        <source>What went wrong: the input device refused the rate of 44100 Hz.</source>
        <extracomment>Below the audio alert&apos;s text. The rate is the sample rate.</extracomment>
        <translation>Co se pokazilo: vstupní zařízení odmítlo vzorkovací frekvenci 44100 Hz.</translation>
    </message>
    <message>
        <source>What went wrong: the sound server at %1 did not answer in time.</source>
        <extracomment>Below the audio alert&apos;s text; %1 the server&apos;s address.</extracomment>
        <translation>Co se pokazilo: zvukový server na adrese %1 neodpověděl včas.</translation>
    </message>
    <message>
        <source>What went wrong: the sound server refused the recording: %1.</source>
        <extracomment>Below the audio alert&apos;s text; %1 the server&apos;s own message (e.g. &apos;Access denied&apos;).</extracomment>
        <translation>Co se pokazilo: zvukový server odmítl nahrávání: %1.</translation>
    </message>
    <message>
        <source>What went wrong: %1.</source>
        <extracomment>Below the audio alert&apos;s text; %1 a technical message from the audio system, in English.</extracomment>
        <translation>Co se pokazilo: %1.</translation>
    </message>
    <message>
        <source>no reason given</source>
        <extracomment>Fills %2 of &apos;What went wrong: no sound server answered at %1 (%2).&apos; when the system gave no reason</extracomment>
        <translation>důvod nebyl uveden</translation>
    </message>
    <message>
        <source>the audio layer gave no reason; its error line is on standard output</source>
        <extracomment>Fills %1 of &apos;What went wrong: %1.&apos; when the audio layer gave no message; standard output is the program&apos;s console output</extracomment>
        <translation>zvuková vrstva neuvedla důvod; její chybový řádek je na standardním výstupu</translation>
    </message>
</context>
<context>
    <name>Light</name>
    <message>
        <source>off</source>
        <extracomment>State of a light (flat, note, sharp) that is not lit; spoken by the screen reader, e.g. &apos;Flat, off&apos;</extracomment>
        <translation>nesvítí</translation>
    </message>
    <message>
        <source>lit</source>
        <extracomment>State of a light that is lit, when it has no meaning text</extracomment>
        <translation>svítí</translation>
    </message>
    <message>
        <source>lit: %1</source>
        <extracomment>State of a lit light; %1 is what it means, e.g. &apos;the string is in tune&apos;</extracomment>
        <translation>svítí: %1</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <extracomment>A light&apos;s name and its state as the screen reader reads them, e.g. &apos;Flat, off&apos;. Change only the punctuation if your language needs it.</extracomment>
        <translation>%1, %2</translation>
    </message>
</context>
<context>
    <name>Needle</name>
    <message numerus="yes">
        <source>%n cent(s) flat</source>
        <extracomment>Value of the needle, spoken: the sound is %n cents below the note&apos;s pitch. English: &apos;1 cent flat&apos;, &apos;31 cents flat&apos;</extracomment>
        <translation>
            <numerusform>nízko o %n cent</numerusform>
            <numerusform>nízko o %n centy</numerusform>
            <numerusform>nízko o %n centů</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n cent(s) sharp</source>
        <extracomment>Value of the needle, spoken: the sound is %n cents above the note&apos;s pitch. English: &apos;1 cent sharp&apos;, &apos;31 cents sharp&apos;</extracomment>
        <translation>
            <numerusform>vysoko o %n cent</numerusform>
            <numerusform>vysoko o %n centy</numerusform>
            <numerusform>vysoko o %n centů</numerusform>
        </translation>
    </message>
    <message>
        <source>in tune</source>
        <extracomment>Value of the needle when it stands in the middle; spoken</extracomment>
        <translation>naladěno</translation>
    </message>
</context>
<context>
    <name>Note</name>
    <message>
        <source>E2</source>
        <extracomment>The low E string (6th string, 82 Hz), shown in a 48-point bold font on the big note button and spoken. Write it the way a tuner in your language shows it: letter names with the octave number, or solfege with the octave number (e.g. Mi2). At most 4 characters.</extracomment>
        <translation>E2</translation>
    </message>
    <message>
        <source>A2</source>
        <extracomment>The A string (5th string, 110 Hz). Same style as E2.</extracomment>
        <translation>A2</translation>
    </message>
    <message>
        <source>D3</source>
        <extracomment>The D string (4th string, 147 Hz). Same style as E2.</extracomment>
        <translation>D3</translation>
    </message>
    <message>
        <source>G3</source>
        <extracomment>The G string (3rd string, 196 Hz). Same style as E2.</extracomment>
        <translation>G3</translation>
    </message>
    <message>
        <source>B3</source>
        <extracomment>The B string (2nd string, 247 Hz): B natural, one whole tone below C4. In German, the Nordic languages, Czech, Slovak, Hungarian and Polish this note is called H (their B is B flat): write H3 there. Same style as E2.</extracomment>
        <translation>H3</translation>
    </message>
    <message>
        <source>E4</source>
        <extracomment>The high E string (1st string, 330 Hz). Same style as E2.</extracomment>
        <translation>E4</translation>
    </message>
</context>
<context>
    <name>Reading</name>
    <message numerus="yes">
        <source>%1, flat, %n cent(s)</source>
        <extracomment>Spoken reading when a new string is heard below its pitch; %1 the note&apos;s name, %n the cents. English: &apos;E4, flat, 42 cents&apos;, &apos;E4, flat, 1 cent&apos;</extracomment>
        <translation>
            <numerusform>%1, nízko, %n cent</numerusform>
            <numerusform>%1, nízko, %n centy</numerusform>
            <numerusform>%1, nízko, %n centů</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1, sharp, %n cent(s)</source>
        <extracomment>Spoken reading when a new string is heard above its pitch. English: &apos;E2, sharp, 41 cents&apos;</extracomment>
        <translation>
            <numerusform>%1, vysoko, %n cent</numerusform>
            <numerusform>%1, vysoko, %n centy</numerusform>
            <numerusform>%1, vysoko, %n centů</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>flat, %n cent(s)</source>
        <extracomment>Spoken when the same string has just gone below its pitch. English: &apos;flat, 5 cents&apos;</extracomment>
        <translation>
            <numerusform>nízko, %n cent</numerusform>
            <numerusform>nízko, %n centy</numerusform>
            <numerusform>nízko, %n centů</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>sharp, %n cent(s)</source>
        <extracomment>Spoken when the same string has just gone above its pitch. English: &apos;sharp, 5 cents&apos;</extracomment>
        <translation>
            <numerusform>vysoko, %n cent</numerusform>
            <numerusform>vysoko, %n centy</numerusform>
            <numerusform>vysoko, %n centů</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n cent(s)</source>
        <extracomment>Spoken when only the distance changed while the player turns the peg (same string, same side). English: &apos;31 cents&apos;, &apos;1 cent&apos;</extracomment>
        <translation>
            <numerusform>%n cent</numerusform>
            <numerusform>%n centy</numerusform>
            <numerusform>%n centů</numerusform>
        </translation>
    </message>
    <message>
        <source>%1, in tune</source>
        <extracomment>Spoken reading when a new string is heard and it is in tune; %1 is the note&apos;s name (as translated under Note), e.g. &apos;A2, in tune&apos;</extracomment>
        <translation>%1, naladěno</translation>
    </message>
    <message>
        <source>in tune</source>
        <extracomment>Spoken when the same string has just come into tune</extracomment>
        <translation>naladěno</translation>
    </message>
</context>
<context>
    <name>TunerWindow</name>
    <message>
        <source>Guitar tuner</source>
        <extracomment>Accessible description of the main window, read by the screen reader when the window opens</extracomment>
        <translation>Kytarová ladička</translation>
    </message>
    <message>
        <source>Flat: tune up</source>
        <extracomment>Tooltip of the flat light (left). The string sounds too low in pitch, so the player must tune it up (tighten).</extracomment>
        <translation>Nízko: nalaďte výš</translation>
    </message>
    <message>
        <source>Flat</source>
        <extracomment>Accessible name of the flat light: the string sounds below the note&apos;s pitch</extracomment>
        <translation>Nízko</translation>
    </message>
    <message>
        <source>Lit when the string sounds below the note</source>
        <extracomment>Accessible description of the flat light</extracomment>
        <translation>Svítí, když struna zní níž než správný tón</translation>
    </message>
    <message>
        <source>the string sounds below the note, tune up</source>
        <extracomment>What the flat light means while lit; spoken after &apos;lit: &apos;</extracomment>
        <translation>struna zní níž než správný tón, nalaďte výš</translation>
    </message>
    <message>
        <source>The string being tuned; lit when it is in tune</source>
        <extracomment>Tooltip and accessible description of the big note button</extracomment>
        <translation>Laděná struna; svítí, když je naladěná</translation>
    </message>
    <message>
        <source>Note</source>
        <extracomment>Accessible name of the big note button before any note was heard (the musical note, not a written note)</extracomment>
        <translation>Tón</translation>
    </message>
    <message>
        <source>the string is in tune</source>
        <extracomment>What the note button means while lit; spoken after &apos;lit: &apos;</extracomment>
        <translation>struna je naladěná</translation>
    </message>
    <message>
        <source>Sharp: tune down</source>
        <extracomment>Tooltip of the sharp light (right). The string sounds too high in pitch, so the player must tune it down (loosen).</extracomment>
        <translation>Vysoko: nalaďte níž</translation>
    </message>
    <message>
        <source>Sharp</source>
        <extracomment>Accessible name of the sharp light: the string sounds above the note&apos;s pitch</extracomment>
        <translation>Vysoko</translation>
    </message>
    <message>
        <source>Lit when the string sounds above the note</source>
        <extracomment>Accessible description of the sharp light</extracomment>
        <translation>Svítí, když struna zní výš než správný tón</translation>
    </message>
    <message>
        <source>the string sounds above the note, tune down</source>
        <extracomment>What the sharp light means while lit; spoken after &apos;lit: &apos;</extracomment>
        <translation>struna zní výš než správný tón, nalaďte níž</translation>
    </message>
    <message>
        <source>Needle: the centre is in tune, one step is one cent</source>
        <extracomment>Tooltip of the tuning needle (a horizontal slider); a cent is 1/100 of a semitone</extracomment>
        <translation>Ručička: střed znamená naladěno, jeden dílek je jeden cent</translation>
    </message>
    <message>
        <source>Tuning needle</source>
        <extracomment>Accessible name of the needle</extracomment>
        <translation>Ladicí ručička</translation>
    </message>
    <message>
        <source>cents from in tune: below zero flat, above zero sharp</source>
        <extracomment>Accessible description of the needle</extracomment>
        <translation>odchylka v centech: pod nulou nízko, nad nulou vysoko</translation>
    </message>
    <message>
        <source>♭ flat</source>
        <extracomment>Label under the left end of the needle; keep the ♭ sign before the word. Must be SHORT (the smallest window is 420 pixels wide and three such labels share a line).</extracomment>
        <translation>♭ nízko</translation>
    </message>
    <message>
        <source>in tune</source>
        <extracomment>Label under the middle of the needle. Must be SHORT.</extracomment>
        <translation>naladěno</translation>
    </message>
    <message>
        <source>sharp ♯</source>
        <extracomment>Label under the right end of the needle; keep the ♯ sign after the word. Must be SHORT.</extracomment>
        <translation>vysoko ♯</translation>
    </message>
    <message>
        <source>Opens the phone app&apos;s store page in your web browser</source>
        <extracomment>Tooltip of the store button</extracomment>
        <translation>Otevře stránku mobilní aplikace v obchodě ve webovém prohlížeči</translation>
    </message>
    <message>
        <source>Get the phone app</source>
        <extracomment>Caption and accessible name of a button that opens the companion phone app&apos;s page in an app store. Keep it short (a button under the needle).</extracomment>
        <translation>Aplikace pro mobil</translation>
    </message>
</context>
</TS>
