// The window controller: start-up, the alerts and the store button.
#include "app/VelmoraTuner.h"

#include <QCoreApplication>
#include <QString>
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
                         display.reason());
    }
    // Audio input; on failure the alert ends the program.
    if (audioInput->InitAudio() != 0) {
        const live_unit::RefusedThread refused = live_unit::refusedThread();
        if (!refused.name.empty()) {
            catchThreadError(refused.name,
                             //: Fills %2 of the text above; the sound server is PulseAudio or PipeWire
                             QT_TRANSLATE_NOOP("Alert", "the sound server's client thread, which brings in the sound"),
                             refused.reason);
        }
        catchAudioError();
    }
    // The analysis worker, on the same object; never joined.
    const toolkit::ThreadStart analysis =
        toolkit::startNamedThread("fl-analysis", [audioInput] { FL_UPDATE_STAT_DATA(audioInput); });
    if (!analysis.started()) {
        //: Fills %2 of the text above
        catchThreadError("fl-analysis", QT_TRANSLATE_NOOP("Alert", "the analysis thread, which finds the note"),
                         analysis.reason());
    }
    // Nothing to release: the context, the note table and the audio input
    // object stay for the life of the process.
}

namespace {

// The alerts' one button.
std::string quitText() {
    //: The one button of an alert; pressing it ends the program
    return QCoreApplication::translate("Alert", "Quit").toStdString();
}

}  // namespace

void VelmoraTuner::catchThreadError(const std::string& thread, const char* role, const std::string& reason) {
    // The line stays English in every language: programs read it.
    toolkit::reportRefusedThread(thread, reason, "the tuner cannot start");
    const QString program = QString::fromLatin1(edition::kProgramName);
    //: Title of the alert shown when the system refuses the program something it needs (a thread, memory)
    const QString title = QCoreApplication::translate("Alert", "The Tuner Cannot Start");
    //: %1 the program's name (Fretlume), %2 which thread (one of the three texts that follow, e.g. 'the display thread, which moves the needle'), %3 the thread's technical name (e.g. fl-display), %4 the system's own message (e.g. 'Resource temporarily unavailable'). A 'task' is a process or thread.
    const QString message = QCoreApplication::translate("Alert",
                                                        "The system refused %1 a thread it needs: %2 (%3).\n\n"
                                                        "The system said: %4.\n\n"
                                                        "The system's limit on tasks may be too low. Close other "
                                                        "programs or raise the limit, then start %1 again.")
                                .arg(program, QCoreApplication::translate("Alert", role),
                                     QString::fromStdString(thread), QString::fromStdString(reason));
    toolkit::runAlertPanel(title.toStdString(), message.toStdString(), quitText());
    toolkit::exitProcess(kThreadErrorStatus);
}

void VelmoraTuner::catchAudioError() {
    // The alert's words are the program's own, as it has always shown them,
    // misspellings ("Initlization", "occured", "initilization", "Khz")
    // included: they are meant so, and the tests hold them to the letter.
    // Catalogues give other languages the meaning, correctly spelt.
    //: Title of the alert shown when audio input cannot be started. (The English source is misspelt on purpose; translate the meaning: 'Audio initialization error'.)
    const QString title = QCoreApplication::translate("Alert", "Audio Initlization Error");
    //: Text of that alert; the English is misspelt on purpose: translate the meaning ('An error occurred during audio initialization. Please make sure your default audio input device is set to 44.1 kHz.'), correctly spelt, keeping the empty line between the two sentences.
    const QString message = QCoreApplication::translate("Alert",
                                                        "An error occured during audio initilization.\n\n"
                                                        "Please make sure your default audio input device is set "
                                                        "to 44.1 Khz.");
    toolkit::runAlertPanel(title.toStdString(), message.toStdString(), quitText());
    toolkit::exitProcess(-1);
}

#if !FRETLUME_CLASSIC
void VelmoraTuner::iphoneBtnPushed(toolkit::Object* /*sender*/) {
    // The result is ignored: nothing is shown or logged if no browser opens.
    toolkit::openURL(FRETLUME_STORE_URL);
}
#endif
