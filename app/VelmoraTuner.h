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
    [[noreturn]] static void catchThreadError(const std::string& thread, const std::string& role,
                                              const std::string& reason);
    static constexpr int kThreadErrorStatus = 1;
#if !FRETLUME_CLASSIC
    void iphoneBtnPushed(toolkit::Object* sender);
#endif
};
