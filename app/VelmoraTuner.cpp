// The window controller: start-up, the alerts and the store button.
#include "app/VelmoraTuner.h"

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
        catchThreadError("fl-display", "the display thread, which moves the needle", display.reason());
    }
    // Audio input; on failure the alert ends the program.
    if (audioInput->InitAudio() != 0) {
        const live_unit::RefusedThread refused = live_unit::refusedThread();
        if (!refused.name.empty()) {
            catchThreadError(refused.name, "the sound server's client thread, which brings in the sound",
                             refused.reason);
        }
        catchAudioError();
    }
    // The analysis worker, on the same object; never joined.
    const toolkit::ThreadStart analysis =
        toolkit::startNamedThread("fl-analysis", [audioInput] { FL_UPDATE_STAT_DATA(audioInput); });
    if (!analysis.started()) {
        catchThreadError("fl-analysis", "the analysis thread, which finds the note", analysis.reason());
    }
    // Nothing to release: the context, the note table and the audio input
    // object stay for the life of the process.
}

void VelmoraTuner::catchThreadError(const std::string& thread, const std::string& role, const std::string& reason) {
    toolkit::reportRefusedThread(thread, reason, "the tuner cannot start");
    toolkit::runAlertPanel("The Tuner Cannot Start",
                           "The system refused " + std::string(edition::kProgramName) + " a thread it needs: " + role +
                               " (" + thread + ").\n\nThe system said: " + reason +
                               ".\n\nThe system's limit on tasks may be too low. Close other programs or raise "
                               "the limit, then start " +
                               std::string(edition::kProgramName) + " again.",
                           "Quit");
    toolkit::exitProcess(kThreadErrorStatus);
}

void VelmoraTuner::catchAudioError() {
    // The alert's words are the program's own, as it has always shown them,
    // misspellings ("Initlization", "occured", "initilization", "Khz")
    // included: they are meant so, and the tests hold them to the letter.
    toolkit::runAlertPanel("Audio Initlization Error",
                           "An error occured during audio initilization.\n\n"
                           "Please make sure your default audio input device is set to 44.1 Khz.",
                           "Quit");
    toolkit::exitProcess(-1);
}

#if !FRETLUME_CLASSIC
void VelmoraTuner::iphoneBtnPushed(toolkit::Object* /*sender*/) {
    // The result is ignored: nothing is shown or logged if no browser opens.
    toolkit::openURL(FRETLUME_STORE_URL);
}
#endif
