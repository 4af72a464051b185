// A long run of ticks allocates nothing: the loop's state is set up once,
// and nothing of a tick is left over for later release.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "analysis/FastFourier.h"
#include "display/DisplayContext.h"
#include "display/DisplayLoop.h"
#include "display/FreqKeyName.h"
#include "tests/support/CountingNew.h"
#include "toolkit/Controls.h"
#include "toolkit/Dictionary.h"

namespace {

// Controls that only count, so the controls themselves allocate nothing.
struct CountingButton final : toolkit::Button {
    long calls = 0;
    void highlight(bool) override { ++calls; }
    void setTitle(const std::string&) override { ++calls; }
    void setFont(const toolkit::Font&) override { ++calls; }
};
struct CountingSlider final : toolkit::Slider {
    long calls = 0;
    void setIntValue(int32_t) override { ++calls; }
};

CountingButton keybutton, sharp, flat;
CountingSlider slider;
// Never destroyed, like the note table in it.
toolkit::Dictionary& context = *new toolkit::Dictionary;

TEST(TickMemory, HundredThousandTicksAllocateNothing) {
    display::fillDisplayContext(context, {&slider, &keybutton, &sharp, &flat}, FreqKeyName::FL_GET_TONAL_FREQUENCES());
    display::DisplayState state = display::startDisplay(&context);

    // The trace goes to a real descriptor through the program's writer.
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(null, 0);
    toolkit::OutputWriter writer(null, nullptr);
    toolkit::OutputWriter* const trace = &writer;
    display::displayTick(state, trace);

    // Walks, reversals, in-tune hits and gaps between the windows.
    const int32_t estimates[] = {84, 80, 0, 82, 319, 253, 1000, 184, 348, 110};
    const uint64_t before = testmemory::allocationCount();
    for (int i = 0; i < 100000; ++i) {
        sampleAnalyzer.fundamentalFreq.store(estimates[(i / 97) % 10]);
        display::displayTick(state, trace);
    }
    const uint64_t during = testmemory::allocationCount() - before;
    close(null);

    EXPECT_EQ(during, 0u);
    EXPECT_GT(slider.calls, 10000);  // the run did move the needle
    EXPECT_GT(sharp.calls + flat.calls + keybutton.calls, 100000);
}

}  // namespace
