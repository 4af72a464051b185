// The window controller: start-up, the alerts and the store button. Its
// display operations are those of the display side it is made of
// (display/TunerDisplay.h), which the display thread runs.
#pragma once

#include <string>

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
    [[noreturn]] void catchAudioError();
    // A thread the tuner cannot work without could not start: the line on
    // standard error, the alert, and the exit with kThreadErrorStatus.
    // `role` says in English what the thread does (one of the Alert texts,
    // marked for translation where it is written); the alert says it in the
    // user's language.
    [[noreturn]] static void catchThreadError(const std::string& thread, const char* role, const std::string& reason);
    static constexpr int kThreadErrorStatus = 1;
#if !FRETLUME_CLASSIC
    void iphoneBtnPushed(toolkit::Object* sender);
#endif
};
