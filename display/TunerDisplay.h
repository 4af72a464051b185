// The display side of the window controller: the display thread's body and
// the two operations it calls, beside the note table. The controller
// (app/VelmoraTuner.h) is made of it, so they are its class operations too.
// The body is defined in display/DisplayLoop.cpp, the two operations in
// display/TunerDisplay.cpp.
//
// They are class operations (static): they receive the display context
// (display/DisplayContext.h), which the controller fills before the display
// thread starts. They run on the display thread and touch the controls only
// through the toolkit interfaces, which carry each change to the UI thread.
#pragma once

#include <cstdint>
#include <string>

#include "display/FreqKeyName.h"
#include "toolkit/Dictionary.h"

class TunerDisplay : public FreqKeyName {
public:
    // The display thread's body: sets up, then forever sleeps 20 ms and ticks
    // (display/DisplayLoop.h). Writes the trace to stdout in the current edition.
    [[noreturn]] static void FL_UPDATE_VL_DISPLAY(toolkit::Dictionary* context);

    // Indicator mode: 0 flat, 1 sharp, 2 in tune. Lights exactly one of the
    // flat light, the note button and the sharp light; any other mode changes
    // nothing. The three lookups and, for 0..2, all three highlight calls are
    // made every time.
    static void lightButtons(toolkit::Dictionary* context, int32_t mode);

    // Sets the needle to `needleValue` (unchanged; the slider clamps), then
    // the note button's title to `noteName`. Both calls every time.
    static void animateDisplay(toolkit::Dictionary* context, int32_t needleValue, const std::string& noteName);
};
