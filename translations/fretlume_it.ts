<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it_IT">
<context>
    <name>Alert</name>
    <message>
        <source>the display thread, which moves the needle</source>
        <extracomment>Fills %2 of the text above</extracomment>
        <translation>il thread di visualizzazione, che muove la lancetta</translation>
    </message>
    <message>
        <source>the sound server&apos;s client thread, which brings in the sound</source>
        <extracomment>Fills %2 of the text above; the sound server is PulseAudio or PipeWire</extracomment>
        <translation>il thread client del server audio, che acquisisce il suono</translation>
    </message>
    <message>
        <source>the analysis thread, which finds the note</source>
        <extracomment>Fills %2 of the text above</extracomment>
        <translation>il thread di analisi, che riconosce la nota</translation>
    </message>
    <message>
        <source>Quit</source>
        <extracomment>The one button of an alert; pressing it ends the program</extracomment>
        <translation>Esci</translation>
    </message>
    <message>
        <source>The Tuner Cannot Start</source>
        <extracomment>Title of the alert shown when the system refuses the program something it needs (a thread, memory)</extracomment>
        <translation>L&apos;accordatore non può avviarsi</translation>
    </message>
    <message>
        <source>The system refused %1 a thread it needs: %2 (%3).

The system said: %4.

The system&apos;s limit on tasks may be too low. Close other programs or raise the limit, then start %1 again.</source>
        <extracomment>%1 the program&apos;s name (Fretlume), %2 which thread (one of the three texts that follow, e.g. &apos;the display thread, which moves the needle&apos;), %3 the thread&apos;s technical name (e.g. fl-display), %4 the system&apos;s own message (e.g. &apos;Resource temporarily unavailable&apos;). A &apos;task&apos; is a process or thread.</extracomment>
        <translation>Il sistema ha negato a %1 un thread di cui ha bisogno: %2 (%3).

Risposta del sistema: %4.

Il limite del sistema sul numero di processi e thread potrebbe essere troppo basso. Chiudi altri programmi o aumenta il limite, poi avvia di nuovo %1.</translation>
    </message>
    <message>
        <source>Audio Initlization Error</source>
        <extracomment>Title of the alert shown when audio input cannot be started. (The English source is misspelt on purpose; translate the meaning: &apos;Audio initialization error&apos;.)</extracomment>
        <translation>Errore di inizializzazione audio</translation>
    </message>
    <message>
        <source>An error occured during audio initilization.

Please make sure your default audio input device is set to 44.1 Khz.</source>
        <extracomment>Text of that alert; the English is misspelt on purpose: translate the meaning (&apos;An error occurred during audio initialization. Please make sure your default audio input device is set to 44.1 kHz.&apos;), correctly spelt, keeping the empty line between the two sentences.</extracomment>
        <translation>Si è verificato un errore durante l&apos;inizializzazione dell&apos;audio.

Assicurati che il dispositivo di ingresso audio predefinito sia impostato a 44,1 kHz.</translation>
    </message>
    <message>
        <source>The system refused %1 the memory it needs: %2.

The system said: %3.

The system&apos;s limit on memory may be too low. Raise the limit, then start %1 again.</source>
        <extracomment>%1 the program&apos;s name, %2 what the memory was for (one of the texts that follow), %3 the system&apos;s own message (e.g. &apos;Cannot allocate memory&apos;)</extracomment>
        <translation>Il sistema ha negato a %1 la memoria di cui ha bisogno: %2.

Risposta del sistema: %3.

Il limite di memoria del sistema potrebbe essere troppo basso. Aumenta il limite, poi avvia di nuovo %1.</translation>
    </message>
    <message>
        <source>the stack of a thread it needs</source>
        <extracomment>Fills %2 of the text above</extracomment>
        <translation>lo stack di un thread di cui ha bisogno</translation>
    </message>
    <message>
        <source>the connection to the sound server</source>
        <extracomment>Fills %2 of the text above</extracomment>
        <translation>la connessione al server audio</translation>
    </message>
    <message>
        <source>What went wrong: no sound server answered at %1 (%2).</source>
        <extracomment>Shown below the audio alert&apos;s text, naming the real cause. %1 the server&apos;s address (e.g. unix:/run/user/1000/pulse/native), %2 the system&apos;s reason (e.g. &apos;Connection refused&apos;). A sound server is PulseAudio or PipeWire.</extracomment>
        <translation>Cosa è andato storto: nessun server audio ha risposto su %1 (%2).</translation>
    </message>
    <message>
        <source>What went wrong: no sound server answered, and no JACK server or ALSA input device could be opened either.</source>
        <extracomment>Below the audio alert&apos;s text. JACK and ALSA are names: keep them.</extracomment>
        <translation>Cosa è andato storto: nessun server audio ha risposto e non è stato possibile aprire nemmeno un server JACK o un dispositivo di ingresso ALSA.</translation>
    </message>
    <message>
        <source>What went wrong: the sound server at %1 has no input device.</source>
        <extracomment>Below the audio alert&apos;s text; %1 the server&apos;s address. An input device is a microphone or line input.</extracomment>
        <translation>Cosa è andato storto: il server audio su %1 non ha alcun dispositivo di ingresso.</translation>
    </message>
    <message>
        <source>What went wrong: the input device refused the rate of 44100 Hz.</source>
        <extracomment>Below the audio alert&apos;s text. The rate is the sample rate.</extracomment>
        <translation>Cosa è andato storto: il dispositivo di ingresso ha rifiutato la frequenza di campionamento di 44100 Hz.</translation>
    </message>
    <message>
        <source>What went wrong: the sound server at %1 did not answer in time.</source>
        <extracomment>Below the audio alert&apos;s text; %1 the server&apos;s address.</extracomment>
        <translation>Cosa è andato storto: il server audio su %1 non ha risposto in tempo.</translation>
    </message>
    <message>
        <source>What went wrong: the sound server refused the recording: %1.</source>
        <extracomment>Below the audio alert&apos;s text; %1 the server&apos;s own message (e.g. &apos;Access denied&apos;).</extracomment>
        <translation>Cosa è andato storto: il server audio ha rifiutato la registrazione: %1.</translation>
    </message>
    <message>
        <source>What went wrong: %1.</source>
        <extracomment>Below the audio alert&apos;s text; %1 a technical message from the audio system, in English.</extracomment>
        <translation>Cosa è andato storto: %1.</translation>
    </message>
    <message>
        <source>no reason given</source>
        <extracomment>Fills %2 of &apos;What went wrong: no sound server answered at %1 (%2).&apos; when the system gave no reason</extracomment>
        <translation>nessun motivo indicato</translation>
    </message>
    <message>
        <source>the audio layer gave no reason; its error line is on standard output</source>
        <extracomment>Fills %1 of &apos;What went wrong: %1.&apos; when the audio layer gave no message; standard output is the program&apos;s console output</extracomment>
        <translation>lo strato audio non ha indicato alcun motivo; la sua riga di errore è sullo standard output</translation>
    </message>
</context>
<context>
    <name>Light</name>
    <message>
        <source>off</source>
        <extracomment>State of a light (flat, note, sharp) that is not lit; spoken by the screen reader, e.g. &apos;Flat, off&apos;</extracomment>
        <translation>spento</translation>
    </message>
    <message>
        <source>lit</source>
        <extracomment>State of a light that is lit, when it has no meaning text</extracomment>
        <translation>acceso</translation>
    </message>
    <message>
        <source>lit: %1</source>
        <extracomment>State of a lit light; %1 is what it means, e.g. &apos;the string is in tune&apos;</extracomment>
        <translation>acceso: %1</translation>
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
            <numerusform>calante di %n cent</numerusform>
            <numerusform>calante di %n cent</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n cent(s) sharp</source>
        <extracomment>Value of the needle, spoken: the sound is %n cents above the note&apos;s pitch. English: &apos;1 cent sharp&apos;, &apos;31 cents sharp&apos;</extracomment>
        <translation>
            <numerusform>crescente di %n cent</numerusform>
            <numerusform>crescente di %n cent</numerusform>
        </translation>
    </message>
    <message>
        <source>in tune</source>
        <extracomment>Value of the needle when it stands in the middle; spoken</extracomment>
        <translation>accordato</translation>
    </message>
</context>
<context>
    <name>Note</name>
    <message>
        <source>E2</source>
        <extracomment>The low E string (6th string, 82 Hz), shown in a 48-point bold font on the big note button and spoken. Write it the way a tuner in your language shows it: letter names with the octave number, or solfege with the octave number (e.g. Mi2). At most 4 characters.</extracomment>
        <translation>Mi2</translation>
    </message>
    <message>
        <source>A2</source>
        <extracomment>The A string (5th string, 110 Hz). Same style as E2.</extracomment>
        <translation>La2</translation>
    </message>
    <message>
        <source>D3</source>
        <extracomment>The D string (4th string, 147 Hz). Same style as E2.</extracomment>
        <translation>Re3</translation>
    </message>
    <message>
        <source>G3</source>
        <extracomment>The G string (3rd string, 196 Hz). Same style as E2.</extracomment>
        <translation>Sol3</translation>
    </message>
    <message>
        <source>B3</source>
        <extracomment>The B string (2nd string, 247 Hz): B natural, one whole tone below C4. In German, the Nordic languages, Czech, Slovak, Hungarian and Polish this note is called H (their B is B flat): write H3 there. Same style as E2.</extracomment>
        <translation>Si3</translation>
    </message>
    <message>
        <source>E4</source>
        <extracomment>The high E string (1st string, 330 Hz). Same style as E2.</extracomment>
        <translation>Mi4</translation>
    </message>
</context>
<context>
    <name>Reading</name>
    <message numerus="yes">
        <source>%1, flat, %n cent(s)</source>
        <extracomment>Spoken reading when a new string is heard below its pitch; %1 the note&apos;s name, %n the cents. English: &apos;E4, flat, 42 cents&apos;, &apos;E4, flat, 1 cent&apos;</extracomment>
        <translation>
            <numerusform>%1, calante, %n cent</numerusform>
            <numerusform>%1, calante, %n cent</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1, sharp, %n cent(s)</source>
        <extracomment>Spoken reading when a new string is heard above its pitch. English: &apos;E2, sharp, 41 cents&apos;</extracomment>
        <translation>
            <numerusform>%1, crescente, %n cent</numerusform>
            <numerusform>%1, crescente, %n cent</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>flat, %n cent(s)</source>
        <extracomment>Spoken when the same string has just gone below its pitch. English: &apos;flat, 5 cents&apos;</extracomment>
        <translation>
            <numerusform>calante, %n cent</numerusform>
            <numerusform>calante, %n cent</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>sharp, %n cent(s)</source>
        <extracomment>Spoken when the same string has just gone above its pitch. English: &apos;sharp, 5 cents&apos;</extracomment>
        <translation>
            <numerusform>crescente, %n cent</numerusform>
            <numerusform>crescente, %n cent</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n cent(s)</source>
        <extracomment>Spoken when only the distance changed while the player turns the peg (same string, same side). English: &apos;31 cents&apos;, &apos;1 cent&apos;</extracomment>
        <translation>
            <numerusform>%n cent</numerusform>
            <numerusform>%n cent</numerusform>
        </translation>
    </message>
    <message>
        <source>%1, in tune</source>
        <extracomment>Spoken reading when a new string is heard and it is in tune; %1 is the note&apos;s name (as translated under Note), e.g. &apos;A2, in tune&apos;</extracomment>
        <translation>%1, accordato</translation>
    </message>
    <message>
        <source>in tune</source>
        <extracomment>Spoken when the same string has just come into tune</extracomment>
        <translation>accordato</translation>
    </message>
</context>
<context>
    <name>TunerWindow</name>
    <message>
        <source>Guitar tuner</source>
        <extracomment>Accessible description of the main window, read by the screen reader when the window opens</extracomment>
        <translation>Accordatore per chitarra</translation>
    </message>
    <message>
        <source>Flat: tune up</source>
        <extracomment>Tooltip of the flat light (left). The string sounds too low in pitch, so the player must tune it up (tighten).</extracomment>
        <translation>Calante: tendi la corda</translation>
    </message>
    <message>
        <source>Flat</source>
        <extracomment>Accessible name of the flat light: the string sounds below the note&apos;s pitch</extracomment>
        <translation>Calante</translation>
    </message>
    <message>
        <source>Lit when the string sounds below the note</source>
        <extracomment>Accessible description of the flat light</extracomment>
        <translation>Si accende quando la corda suona più bassa della nota</translation>
    </message>
    <message>
        <source>the string sounds below the note, tune up</source>
        <extracomment>What the flat light means while lit; spoken after &apos;lit: &apos;</extracomment>
        <translation>la corda suona più bassa della nota, tendila</translation>
    </message>
    <message>
        <source>The string being tuned; lit when it is in tune</source>
        <extracomment>Tooltip and accessible description of the big note button</extracomment>
        <translation>La corda che stai accordando; si accende quando è accordata</translation>
    </message>
    <message>
        <source>Note</source>
        <extracomment>Accessible name of the big note button before any note was heard (the musical note, not a written note)</extracomment>
        <translation>Nota</translation>
    </message>
    <message>
        <source>the string is in tune</source>
        <extracomment>What the note button means while lit; spoken after &apos;lit: &apos;</extracomment>
        <translation>la corda è accordata</translation>
    </message>
    <message>
        <source>Sharp: tune down</source>
        <extracomment>Tooltip of the sharp light (right). The string sounds too high in pitch, so the player must tune it down (loosen).</extracomment>
        <translation>Crescente: allenta la corda</translation>
    </message>
    <message>
        <source>Sharp</source>
        <extracomment>Accessible name of the sharp light: the string sounds above the note&apos;s pitch</extracomment>
        <translation>Crescente</translation>
    </message>
    <message>
        <source>Lit when the string sounds above the note</source>
        <extracomment>Accessible description of the sharp light</extracomment>
        <translation>Si accende quando la corda suona più alta della nota</translation>
    </message>
    <message>
        <source>the string sounds above the note, tune down</source>
        <extracomment>What the sharp light means while lit; spoken after &apos;lit: &apos;</extracomment>
        <translation>la corda suona più alta della nota, allentala</translation>
    </message>
    <message>
        <source>Needle: the centre is in tune, one step is one cent</source>
        <extracomment>Tooltip of the tuning needle (a horizontal slider); a cent is 1/100 of a semitone</extracomment>
        <translation>Lancetta: al centro la corda è accordata, ogni tacca vale un cent</translation>
    </message>
    <message>
        <source>Tuning needle</source>
        <extracomment>Accessible name of the needle</extracomment>
        <translation>Lancetta di accordatura</translation>
    </message>
    <message>
        <source>cents from in tune: below zero flat, above zero sharp</source>
        <extracomment>Accessible description of the needle</extracomment>
        <translation>cent di scostamento: sotto zero calante, sopra zero crescente</translation>
    </message>
    <message>
        <source>♭ flat</source>
        <extracomment>Label under the left end of the needle; keep the ♭ sign before the word. Must be SHORT (the smallest window is 420 pixels wide and three such labels share a line).</extracomment>
        <translation>♭ calante</translation>
    </message>
    <message>
        <source>in tune</source>
        <extracomment>Label under the middle of the needle. Must be SHORT.</extracomment>
        <translation>accordato</translation>
    </message>
    <message>
        <source>sharp ♯</source>
        <extracomment>Label under the right end of the needle; keep the ♯ sign after the word. Must be SHORT.</extracomment>
        <translation>crescente ♯</translation>
    </message>
    <message>
        <source>Opens the phone app&apos;s store page in your web browser</source>
        <extracomment>Tooltip of the store button</extracomment>
        <translation>Apre nel browser web la pagina dell&apos;app per smartphone nello store</translation>
    </message>
    <message>
        <source>Get the phone app</source>
        <extracomment>Caption and accessible name of a button that opens the companion phone app&apos;s page in an app store. Keep it short (a button under the needle).</extracomment>
        <translation>Scarica l&apos;app mobile</translation>
    </message>
</context>
</TS>
