// The window controller: start-up, the alerts and the store button.
#include "app/VelmoraTuner.h"

#include <QCoreApplication>
#include <QString>
#include <cerrno>
#include <string>

#include "analysis/AnalysisWorker.h"
#include "capture/TunerAudioInput.h"
#include "capture/unit/LiveAudioUnit.h"
#include "display/DisplayContext.h"
#include "display/FreqKeyName.h"
#include "edition/Edition.h"
#include "toolkit/Controls.h"
#include "toolkit/Desktop.h"
#include "toolkit/Dictionary.h"
#include "toolkit/Process.h"
#include "toolkit/Threads.h"

void VelmoraTuner::awakeFromNib() {
    // The display context, complete before the display thread starts, so
    // that it reads it with no lock; it lives until the process ends.
    toolkit::Dictionary* const context =
        display::newDisplayContext({displaySlider, keyButton, sharp, flat}, FreqKeyName::FL_GET_TONAL_FREQUENCES());
    // The one audio input object: empty store, writing allowed, gate closed.
    auto* audioInput = new VLAudioInput;
    // Every note name is drawn in the bold system font of 48 points.
    if (auto* button = dynamic_cast<toolkit::Button*>(keyButton)) {
        button->setFont(toolkit::boldSystemFontOfSize(48.0f));
    }
    // The display loop runs as a class operation, on a thread of its own.
    const toolkit::ThreadStart display =
        toolkit::startNamedThread("fl-display", [context] { VelmoraTuner::FL_UPDATE_VL_DISPLAY(context); });
    if (!display.started()) {
        //: Fills %2 of the text above
        catchThreadError("fl-display", QT_TRANSLATE_NOOP("Alert", "the display thread, which moves the needle"),
                         display.reason(), display.stackRefused);
    }
    // Audio input; on failure the alert ends the program.
    if (audioInput->InitAudio() != 0) {
        const live_unit::RefusedThread refused = live_unit::refusedThread();
        if (!refused.name.empty()) {
            catchThreadError(refused.name,
                             //: Fills %2 of the text above; the sound server is PulseAudio or PipeWire
                             QT_TRANSLATE_NOOP("Alert", "the sound server's client thread, which brings in the sound"),
                             refused.reason, refused.stackRefused);
        }
        catchAudioError();
    }
    // The analysis worker, on the same object; never joined.
    const toolkit::ThreadStart analysis =
        toolkit::startNamedThread("fl-analysis", [audioInput] { FL_UPDATE_STAT_DATA(audioInput); });
    if (!analysis.started()) {
        //: Fills %2 of the text above
        catchThreadError("fl-analysis", QT_TRANSLATE_NOOP("Alert", "the analysis thread, which finds the note"),
                         analysis.reason(), analysis.stackRefused);
    }
    // Nothing to release: the context, the note table and the audio input
    // object stay for the life of the process.
}

namespace {

// A text of the alerts in the user's language.
QString alertText(const char* text) { return QCoreApplication::translate("Alert", text); }

QString fromUtf8(const std::string& text) { return QString::fromStdString(text); }

// The alerts' one button.
std::string quitText() {
    //: The one button of an alert; pressing it ends the program
    return alertText(QT_TRANSLATE_NOOP("Alert", "Quit")).toStdString();
}

// What the causes below the audio alert say where the system gave no words.
//: Fills %2 of 'What went wrong: no sound server answered at %1 (%2).' when the system gave no reason
const char* const kNoReason = QT_TRANSLATE_NOOP("Alert", "no reason given");
//: Fills %1 of 'What went wrong: %1.' when the audio layer gave no message; standard output is the program's console output
const char* const kNoAudioReason =
    QT_TRANSLATE_NOOP("Alert", "the audio layer gave no reason; its error line is on standard output");

}  // namespace

// The values go in through QString::arg, in one pass: an address or reason
// that holds "%2" is put in as it stands, never filled in again.
std::string VelmoraTuner::audioErrorCause(const live_unit::StartFailure& failure) {
    using live_unit::StartCause;
    const QString address = fromUtf8(failure.address);
    const QString reason = fromUtf8(failure.reason);
    QString cause;
    switch (failure.cause) {
        case StartCause::NoServer:
            //: Shown below the audio alert's text, naming the real cause. %1 the server's address (e.g. unix:/run/user/1000/pulse/native), %2 the system's reason (e.g. 'Connection refused'). A sound server is PulseAudio or PipeWire.
            cause = alertText(QT_TRANSLATE_NOOP("Alert", "What went wrong: no sound server answered at %1 (%2)."))
                        .arg(address, reason.isEmpty() ? alertText(kNoReason) : reason);
            break;
        case StartCause::NoServerNoFallback:
            //: Below the audio alert's text. JACK and ALSA are names: keep them.
            cause = alertText(QT_TRANSLATE_NOOP("Alert",
                                                "What went wrong: no sound server answered, and no JACK server or ALSA "
                                                "input device could be opened either."));
            break;
        case StartCause::NoInputDevice:
            //: Below the audio alert's text; %1 the server's address. An input device is a microphone or line input.
            cause =
                alertText(QT_TRANSLATE_NOOP("Alert", "What went wrong: the sound server at %1 has no input device."))
                    .arg(address);
            break;
        case StartCause::RateRefused:
            //: Below the audio alert's text. The rate is the sample rate.
            cause = alertText(
                QT_TRANSLATE_NOOP("Alert", "What went wrong: the input device refused the rate of 44100 Hz."));
            break;
        case StartCause::ServerTimeout:
            //: Below the audio alert's text; %1 the server's address.
            cause =
                alertText(QT_TRANSLATE_NOOP("Alert", "What went wrong: the sound server at %1 did not answer in time."))
                    .arg(address);
            break;
        case StartCause::ServerRefused:
            //: Below the audio alert's text; %1 the server's own message (e.g. 'Access denied').
            cause =
                alertText(QT_TRANSLATE_NOOP("Alert", "What went wrong: the sound server refused the recording: %1."))
                    .arg(reason);
            break;
        case StartCause::OutOfMemory:
        case StartCause::Other:
        case StartCause::None:
            //: Below the audio alert's text; %1 a technical message from the audio system, in English.
            cause = alertText(QT_TRANSLATE_NOOP("Alert", "What went wrong: %1."))
                        .arg(reason.isEmpty() ? alertText(kNoAudioReason) : reason);
            break;
    }
    return cause.toStdString();
}

void VelmoraTuner::catchThreadError(const std::string& thread, const char* role, const std::string& reason,
                                    bool stackRefused) {
    if (stackRefused) {
        catchMemoryError("the stack of the thread " + thread,
                         //: Fills %2 of the text above
                         QT_TRANSLATE_NOOP("Alert", "the stack of a thread it needs"), toolkit::systemWords(ENOMEM));
    }
    // The line stays English in every language: programs read it.
    toolkit::reportRefusedThread(thread, reason, "the tuner cannot start");
    //: Title of the alert shown when the system refuses the program something it needs (a thread, memory)
    const QString title = alertText(QT_TRANSLATE_NOOP("Alert", "The Tuner Cannot Start"));
    //: %1 the program's name (Fretlume), %2 which thread (one of the three texts that follow, e.g. 'the display thread, which moves the needle'), %3 the thread's technical name (e.g. fl-display), %4 the system's own message (e.g. 'Resource temporarily unavailable'). A 'task' is a process or thread.
    const QString message =
        alertText(QT_TRANSLATE_NOOP("Alert",
                                    "The system refused %1 a thread it needs: %2 (%3).\n\n"
                                    "The system said: %4.\n\n"
                                    "The system's limit on tasks may be too low. Close other "
                                    "programs or raise the limit, then start %1 again."))
            .arg(QString::fromLatin1(edition::kProgramName), alertText(role), fromUtf8(thread), fromUtf8(reason));
    toolkit::runAlertPanel(title.toStdString(), message.toStdString(), quitText());
    toolkit::exitProcess(kThreadErrorStatus);
}

void VelmoraTuner::catchMemoryError(const std::string& what, const char* need, const std::string& reason) {
    // The line stays English in every language: programs read it.
    toolkit::reportRefusedMemory(what, reason, "the tuner cannot start");
    //: %1 the program's name, %2 what the memory was for (one of the texts that follow), %3 the system's own message (e.g. 'Cannot allocate memory')
    const QString message = alertText(QT_TRANSLATE_NOOP("Alert",
                                                        "The system refused %1 the memory it needs: %2.\n\n"
                                                        "The system said: %3.\n\n"
                                                        "The system's limit on memory may be too low. Raise the "
                                                        "limit, then start %1 again."))
                                .arg(QString::fromLatin1(edition::kProgramName), alertText(need), fromUtf8(reason));
    toolkit::runAlertPanel(alertText(QT_TRANSLATE_NOOP("Alert", "The Tuner Cannot Start")).toStdString(),
                           message.toStdString(), quitText());
    toolkit::exitProcess(kThreadErrorStatus);
}

void VelmoraTuner::catchAudioError() {
    const live_unit::StartFailure failure = live_unit::startFailure();
    if (failure.cause == live_unit::StartCause::OutOfMemory) {
        catchMemoryError("the connection to the sound server",
                         //: Fills %2 of the text above
                         QT_TRANSLATE_NOOP("Alert", "the connection to the sound server"),
                         failure.reason.empty() ? toolkit::systemWords(ENOMEM) : failure.reason);
    }
    // The alert's words are the program's own, as it has always shown them,
    // misspellings ("Initlization", "occured", "initilization", "Khz")
    // included: they are meant so, and the tests hold them to the letter.
    // Catalogues give other languages the meaning, correctly spelt.
    //: Title of the alert shown when audio input cannot be started. (The English source is misspelt on purpose; translate the meaning: 'Audio initialization error'.)
    const QString title = alertText(QT_TRANSLATE_NOOP("Alert", "Audio Initlization Error"));
    //: Text of that alert; the English is misspelt on purpose: translate the meaning ('An error occurred during audio initialization. Please make sure your default audio input device is set to 44.1 kHz.'), correctly spelt, keeping the empty line between the two sentences.
    const QString message = alertText(QT_TRANSLATE_NOOP("Alert",
                                                        "An error occured during audio initilization.\n\n"
                                                        "Please make sure your default audio input device is set "
                                                        "to 44.1 Khz."));
    toolkit::runAlertPanel(title.toStdString(), message.toStdString() + "\n\n" + audioErrorCause(failure), quitText());
    toolkit::exitProcess(-1);
}

#if !FRETLUME_CLASSIC
void VelmoraTuner::iphoneBtnPushed(toolkit::Object* /*sender*/) {
    // The result is ignored: nothing is shown or logged if no browser opens.
    toolkit::openURL(FRETLUME_STORE_URL);
}
#endif
