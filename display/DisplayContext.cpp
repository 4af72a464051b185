/*
 * Builds the table from which the display operations fetch their controls by key.
 */
#include "display/DisplayContext.h"

namespace display {

// Readers cast each object by its key without a check, so a control stored under another's key
// would be misread.
void fillDisplayContext(toolkit::Dictionary& context, const DisplayControls& controls, toolkit::Dictionary* notes) {
    context.setObject(controls.slider, kSliderKey);
    context.setObject(controls.keyButton, kKeyButtonKey);
    context.setObject(controls.sharp, kSharpKey);
    context.setObject(controls.flat, kFlatKey);
    context.setObject(notes, kNotesKey);
}

toolkit::Dictionary* newDisplayContext(const DisplayControls& controls, toolkit::Dictionary* notes) {
    auto* context = new toolkit::Dictionary;
    fillDisplayContext(*context, controls, notes);
    return context;
}

}  // namespace display
