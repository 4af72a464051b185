// The window controller: start-up, the alerts and the store button. Its
// display operations are those of the display side it is made of
// (display/TunerDisplay.h), which the display thread runs.
#pragma once

#include <string>

#include "capture/unit/LiveAudioUnit.h"
#include "display/TunerDisplay.h"
#include "edition/Edition.h"
#include "toolkit/Object.h"

class VelmoraTuner : public TunerDisplay {
public:
    toolkit::Object* sharp = nullptr;
    toolkit::Object* flat = nullptr;
    toolkit::Object* displaySlider = nullptr;
    toolkit::Object* keyButton = nullptr;

    void awakeFromNib();
    // The audio alert, with what went wrong below its text; memory refused
    // for the connection to the sound server is told as catchMemoryError.
    [[noreturn]] void catchAudioError();
    // A thread the tuner cannot work without could not start: the line on
    // standard error, the alert, and the exit with kThreadErrorStatus.
    // `role` says in English what the thread does (one of the Alert texts,
    // marked for translation where it is written); the alert says it in the
    // user's language. A thread refused for want of memory for its stack
    // (`stackRefused`) is told as catchMemoryError.
    [[noreturn]] static void catchThreadError(const std::string& thread, const char* role, const std::string& reason,
                                              bool stackRefused = false);
    // Memory the tuner cannot work without was refused: `what` it was for,
    // as the line on standard error names it (English), `need` as the alert
    // names it (an Alert text marked for translation: "the stack of a thread
    // it needs", "the connection to the sound server"), `reason` the
    // system's words. The line, the alert, and the exit with
    // kThreadErrorStatus.
    [[noreturn]] static void catchMemoryError(const std::string& what, const char* need, const std::string& reason);
    static constexpr int kThreadErrorStatus = 1;

    // The sentence below the audio alert's text that says what went wrong,
    // in English; the one place these sentences are made.
    static std::string audioErrorCause(const live_unit::StartFailure& failure);
#if !FRETLUME_CLASSIC
    void iphoneBtnPushed(toolkit::Object* sender);
#endif
};
