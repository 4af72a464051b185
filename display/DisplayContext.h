// The display context: the keyed table of the four controls and the note
// table that the controller fills before the display thread starts, and that
// the display operations read, with no lock, on every call. Its keys are
// named here once; a reader that looks a control up uses these names.
#pragma once

#include "toolkit/Dictionary.h"
#include "toolkit/Object.h"

namespace display {

inline constexpr const char* kSliderKey = "slider";        // toolkit::Slider, the needle
inline constexpr const char* kKeyButtonKey = "keybutton";  // toolkit::Button, the note button and in-tune light
inline constexpr const char* kSharpKey = "sharp";          // toolkit::Button, the sharp light
inline constexpr const char* kFlatKey = "flat";            // toolkit::Button, the flat light
inline constexpr const char* kNotesKey = "notes";          // toolkit::Dictionary of FreqKeyName entries

// The four controls, as the display operations see them.
struct DisplayControls {
    toolkit::Object* slider = nullptr;
    toolkit::Object* keyButton = nullptr;
    toolkit::Object* sharp = nullptr;
    toolkit::Object* flat = nullptr;
};

// Puts `controls` and `notes` into `context` under their keys, in the order
// the earlier programs did (slider, note button, sharp, flat, notes).
void fillDisplayContext(toolkit::Dictionary& context, const DisplayControls& controls, toolkit::Dictionary* notes);

// A new context of `controls` and `notes`. The caller owns it; the program
// keeps it until the process ends.
toolkit::Dictionary* newDisplayContext(const DisplayControls& controls, toolkit::Dictionary* notes);

}  // namespace display
