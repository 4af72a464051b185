// TunerDisplay's operations on the controls (display/TunerDisplay.h):
// lightButtons, which lights flat, in tune or sharp, and animateDisplay,
// which sets the needle and names the note. The display thread's body,
// FL_UPDATE_VL_DISPLAY, and the tick that calls these are in
// display/DisplayLoop.cpp.
#include <cstdint>
#include <string>

#include "display/DisplayContext.h"
#include "display/DisplayLoop.h"
#include "display/TunerDisplay.h"
#include "toolkit/Controls.h"

namespace {

toolkit::Button* buttonFor(toolkit::Dictionary* context, const char* key) {
    return static_cast<toolkit::Button*>(context->objectForKey(key));
}

}  // namespace

void TunerDisplay::lightButtons(toolkit::Dictionary* context, int32_t mode) {
    toolkit::Button* const note = buttonFor(context, display::kKeyButtonKey);
    toolkit::Button* const sharpLight = buttonFor(context, display::kSharpKey);
    toolkit::Button* const flatLight = buttonFor(context, display::kFlatKey);
    if (mode == display::kModeSharp) {
        note->highlight(false);
        sharpLight->highlight(true);
        flatLight->highlight(false);
    } else if (mode == display::kModeInTune) {
        sharpLight->highlight(false);
        flatLight->highlight(false);
        note->highlight(true);
    } else if (mode == display::kModeFlat) {
        note->highlight(false);
        sharpLight->highlight(false);
        flatLight->highlight(true);
    }
}

void TunerDisplay::animateDisplay(toolkit::Dictionary* context, int32_t needleValue, const std::string& noteName) {
    auto* const slider = static_cast<toolkit::Slider*>(context->objectForKey(display::kSliderKey));
    toolkit::Button* const note = buttonFor(context, display::kKeyButtonKey);
    slider->setIntValue(needleValue);
    note->setTitle(noteName);
}
