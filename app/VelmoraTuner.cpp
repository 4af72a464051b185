// The window controller: start-up, the alerts and the store button.
#include "app/VelmoraTuner.h"

#include <cerrno>
#include <cstring>
#include <initializer_list>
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
        catchThreadError("fl-display", "the display thread, which moves the needle", display.reason(),
                         display.stackRefused);
    }
    // Audio input; on failure the alert ends the program.
    if (audioInput->InitAudio() != 0) {
        const live_unit::RefusedThread refused = live_unit::refusedThread();
        if (!refused.name.empty()) {
            catchThreadError(refused.name, "the sound server's client thread, which brings in the sound",
                             refused.reason, refused.stackRefused);
        }
        catchAudioError();
    }
    // The analysis worker, on the same object; never joined.
    const toolkit::ThreadStart analysis =
        toolkit::startNamedThread("fl-analysis", [audioInput] { FL_UPDATE_STAT_DATA(audioInput); });
    if (!analysis.started()) {
        catchThreadError("fl-analysis", "the analysis thread, which finds the note", analysis.reason(),
                         analysis.stackRefused);
    }
    // Nothing to release: the context, the note table and the audio input
    // object stay for the life of the process.
}

namespace {

// `text` with each %1, %2, ... replaced by that one of `values`, in one pass,
// so that a value is put in as it is, never filled in again.
std::string filledIn(const std::string& text, std::initializer_list<std::string> values) {
    std::string filled;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t number = i + 1 < text.size() && text[i] == '%' && text[i + 1] >= '1' && text[i + 1] <= '9'
                                       ? static_cast<std::size_t>(text[i + 1] - '0')
                                       : 0;
        if (number == 0 || number > values.size()) {
            filled += text[i];
            continue;
        }
        filled += *(values.begin() + (number - 1));
        ++i;
    }
    return filled;
}

// The system's words for a refused mapping, as a refused stack gets them.
std::string noMemoryWords() {
    char text[128];
    return strerror_r(ENOMEM, text, sizeof text);  // the GNU form: returns the text
}

}  // namespace

std::string VelmoraTuner::audioErrorCause(const live_unit::StartFailure& failure) {
    using live_unit::StartCause;
    switch (failure.cause) {
        case StartCause::NoServer:
            return filledIn("What went wrong: no sound server answered at %1 (%2).",
                            {failure.address, failure.reason.empty() ? "no reason given" : failure.reason});
        case StartCause::NoServerNoFallback:
            return "What went wrong: no sound server answered, and no JACK server or ALSA input device could be "
                   "opened either.";
        case StartCause::NoInputDevice:
            return filledIn("What went wrong: the sound server at %1 has no input device.", {failure.address});
        case StartCause::RateRefused:
            return "What went wrong: the input device refused the rate of 44100 Hz.";
        case StartCause::ServerTimeout:
            return filledIn("What went wrong: the sound server at %1 did not answer in time.", {failure.address});
        case StartCause::ServerRefused:
            return filledIn("What went wrong: the sound server refused the recording: %1.", {failure.reason});
        case StartCause::OutOfMemory:
        case StartCause::Other:
        case StartCause::None:
            break;
    }
    return filledIn("What went wrong: %1.",
                    {failure.reason.empty() ? "the audio layer gave no reason; its error line is on standard output"
                                            : failure.reason});
}

void VelmoraTuner::catchThreadError(const std::string& thread, const std::string& role, const std::string& reason,
                                    bool stackRefused) {
    if (stackRefused) {
        catchMemoryError("the stack of the thread " + thread, "the stack of a thread it needs", noMemoryWords());
    }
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

void VelmoraTuner::catchMemoryError(const std::string& what, const std::string& need, const std::string& reason) {
    toolkit::reportRefusedMemory(what, reason, "the tuner cannot start");
    toolkit::runAlertPanel("The Tuner Cannot Start",
                           filledIn("The system refused %1 the memory it needs: %2.\n\nThe system said: %3.\n\nThe "
                                    "system's limit on memory may be too low. Raise the limit, then start %1 again.",
                                    {edition::kProgramName, need, reason}),
                           "Quit");
    toolkit::exitProcess(kThreadErrorStatus);
}

void VelmoraTuner::catchAudioError() {
    const live_unit::StartFailure failure = live_unit::startFailure();
    if (failure.cause == live_unit::StartCause::OutOfMemory) {
        catchMemoryError("the connection to the sound server", "the connection to the sound server",
                         failure.reason.empty() ? noMemoryWords() : failure.reason);
    }
    toolkit::runAlertPanel("Audio Initlization Error",
                           "An error occured during audio initilization.\n\n"
                           "Please make sure your default audio input device is set to 44.1 Khz.\n\n" +
                               audioErrorCause(failure),
                           "Quit");
    toolkit::exitProcess(-1);
}

#if !FRETLUME_CLASSIC
void VelmoraTuner::iphoneBtnPushed(toolkit::Object* /*sender*/) {
    // The result is ignored: nothing is shown or logged if no browser opens.
    toolkit::openURL(FRETLUME_STORE_URL);
}
#endif
