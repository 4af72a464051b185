// The window controller class. Its controller operations (start-up, the
// audio failure alert, the store button) live in app/; its display
// operations live in display/, beside the note table.
//
// The display operations are class operations (static): they receive the
// display context, the keyed table the controller fills before the display
// thread starts:
//   "slider"    toolkit::Slider   the needle
//   "keybutton" toolkit::Button   the note button, also the in-tune light
//   "sharp"     toolkit::Button   the sharp light
//   "flat"      toolkit::Button   the flat light
//   "notes"     toolkit::Dictionary, the note table (FreqKeyName entries)
// They run on the display thread and touch the controls only through the
// toolkit interfaces, which carry each change to the UI thread.
#pragma once

#include <cstdint>
#include <string>

#include "display/FreqKeyName.h"
#include "edition/Edition.h"
#include "toolkit/Dictionary.h"
#include "toolkit/Object.h"

class VelmoraTuner : public FreqKeyName {
public:
    toolkit::Object* sharp = nullptr;
    toolkit::Object* flat = nullptr;
    toolkit::Object* displaySlider = nullptr;
    toolkit::Object* keyButton = nullptr;

    // Controller operations, implemented in app/.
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
