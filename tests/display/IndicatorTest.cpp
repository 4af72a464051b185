// The light and readout operations, with the context's lookups logged too.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DisplayContext.h"
#include "display/DisplayContext.h"
#include "display/TunerDisplay.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Calls = std::vector<std::string>;

namespace {

// Calls the light and readout operations directly on a context that also logs its lookups, so the
// expected lists cover both how controls are fetched and what is done to them. The expected lights
// are these three lookups followed by the highlights of a mode. The last test builds a context
// from plain objects and checks the keys and values it holds.
const Calls kLookups = {"lookup(keybutton)", "lookup(sharp)", "lookup(flat)"};

struct LightCase {
    int32_t mode;
    Calls highlights;
};
void PrintTo(const LightCase& c, std::ostream* os) { *os << "mode " << c.mode; }

class LightButtons : public ::testing::TestWithParam<LightCase> {};

TEST_P(LightButtons, LooksUpAllThreeThenMakesTheRowsCalls) {
    const LightCase& c = GetParam();
    auto& ctx = testdisplay::newRecordingContext(/*logLookups=*/true);
    Calls expected = kLookups;
    expected.insert(expected.end(), c.highlights.begin(), c.highlights.end());
    // The same calls every time, also when the lights already show the mode.
    for (int repeat = 0; repeat < 2; ++repeat) {
        // Leaves just this repeat's calls in the log, so both rounds are held to the same list.
        ctx.log.clear();
        TunerDisplay::lightButtons(ctx.context.get(), c.mode);
        EXPECT_THAT(ctx.log.calls(), ElementsAreArray(expected)) << "call " << repeat;
    }
}

// Mode 1 lights sharp, 2 the key button and 0 flat. Modes 3 and -1 still look up all three
// controls but highlight none, so an unknown mode leaves the lights as they were.
INSTANTIATE_TEST_SUITE_P(
    Modes, LightButtons,
    ::testing::Values(LightCase{1, {"keybutton.highlight(off)", "sharp.highlight(on)", "flat.highlight(off)"}},
                      LightCase{2, {"sharp.highlight(off)", "flat.highlight(off)", "keybutton.highlight(on)"}},
                      LightCase{0, {"keybutton.highlight(off)", "sharp.highlight(off)", "flat.highlight(on)"}},
                      LightCase{3, {}}, LightCase{-1, {}}),
    [](const ::testing::TestParamInfo<LightCase>& p) {
        // Test names may not contain a minus sign, so -1 becomes "minus1".
        return p.param.mode < 0 ? "minus" + std::to_string(-p.param.mode) : std::to_string(p.param.mode);
    });

// The repeated call must produce the same four entries again: nothing is skipped when the value
// and title are already shown. -56 and 147 reach the slider unclamped.
TEST(AnimateDisplay, SetsTheNeedleUnchangedThenTheTitle) {
    auto& ctx = testdisplay::newRecordingContext(/*logLookups=*/true);
    TunerDisplay::animateDisplay(ctx.context.get(), -56, "A2");
    TunerDisplay::animateDisplay(ctx.context.get(), -56, "A2");
    TunerDisplay::animateDisplay(ctx.context.get(), 147, "E4");
    const Calls once = {"lookup(slider)", "lookup(keybutton)", "slider.setIntValue(-56)", "keybutton.setTitle(A2)"};
    Calls expected = once;
    expected.insert(expected.end(), once.begin(), once.end());
    expected.insert(expected.end(),
                    {"lookup(slider)", "lookup(keybutton)", "slider.setIntValue(147)", "keybutton.setTitle(E4)"});
    EXPECT_THAT(ctx.log.calls(), ElementsAreArray(expected));
}

TEST(DisplayContext, HoldsTheControlsAndTheNoteTableUnderTheKeysTheOperationsReadInTheProgramsOrder) {
    toolkit::Object slider, keyButton, sharp, flat;
    toolkit::Dictionary notes;
    // The caller owns the new context and frees it here. Its values are local objects, so the
    // context must not delete them.
    const std::unique_ptr<toolkit::Dictionary> context(
        display::newDisplayContext({&slider, &keyButton, &sharp, &flat}, &notes));
    // The order counts as well as the content: these are the controls in the order they are
    // passed, then the notes.
    EXPECT_THAT(context->allKeys(), ElementsAre("slider", "keybutton", "sharp", "flat", "notes"));
    EXPECT_THAT(context->allValues(), ElementsAre(&slider, &keyButton, &sharp, &flat, &notes));
}

}  // namespace
