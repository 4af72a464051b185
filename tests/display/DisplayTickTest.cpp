// Display ticks driven one by one against recording controls.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "DisplayContext.h"
#include "analysis/FastFourier.h"
#include "display/DisplayLoop.h"
#include "edition/Edition.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using Calls = std::vector<std::string>;

namespace {

// Runs the display loop one tick at a time and compares the logged control calls and the
// DisplayState with worked values. The frequency estimate sits in the global sampleAnalyzer, so a
// test stores it before the tick that is to read it. The DisplayTick fixture gives each test its
// own recording context and a state started on it; resume can then move that state to the middle
// of a walk. Two parameterized suites cover single ticks and window edges, and the last test runs
// storing and ticking on separate threads.
void setFrequency(int32_t hz) { sampleAnalyzer.fundamentalFreq.store(hz); }

// Captures what a tick writes as its trace, through the same writer the
// program uses, on a file of its own.
class Trace {
public:
    Trace() : file_(std::tmpfile()), writer_(fileno(file_), nullptr) {}
    ~Trace() { std::fclose(file_); }
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;
    toolkit::OutputWriter* file() { return &writer_; }
    std::string text() {
        std::string all;
        // The writer uses the file's descriptor while reading goes through the stream, so the
        // position must go back to the start first. A failed seek yields an empty string.
        if (std::fseek(file_, 0, SEEK_SET) != 0) {
            return all;
        }
        for (int c = std::fgetc(file_); c != EOF; c = std::fgetc(file_)) {
            all.push_back(static_cast<char>(c));
        }
        return all;
    }

private:
    // Must stay declared before writer_: members are built in this order, and the writer takes the
    // descriptor of the open file.
    std::FILE* file_;
    toolkit::OutputWriter writer_;
};

class DisplayTick : public ::testing::Test {
protected:
    testdisplay::RecordingContext& ctx = testdisplay::newRecordingContext();
    // Built after ctx, whose context it reads, so the two declarations must keep this order.
    display::DisplayState state = display::startDisplay(ctx.context.get());

    // Puts the loop in the middle of a walk: needle, target and the name shown.
    void resume(int32_t needle, int32_t target, const char* name) {
        state.needleValue = needle;
        state.needleTarget = target;
        // Points at the string inside the table's entry, as a tick leaves it. The name must be one
        // of the table's or null, because the entry found is used without a check.
        state.shownName = name ? &ctx.entry(name)->keyName : nullptr;
    }
    int32_t tick(int32_t hz, toolkit::OutputWriter* trace = nullptr) {
        setFrequency(hz);
        // The returned value is the target after the tick, not the needle's position.
        return display::displayTick(state, trace);
    }
};

TEST_F(DisplayTick, StartsAtFiftyWithEveryNoteAndTheSemitoneRatio) {
    EXPECT_EQ(state.needleValue, 50);
    EXPECT_EQ(state.needleTarget, 50);
    EXPECT_EQ(state.shownName, nullptr);
    // The twelfth root of two, rounded to float: twelve such steps double a frequency.
    EXPECT_EQ(state.semitoneRatio, 1.0594631f);
    EXPECT_EQ(state.entries.size(), 6u);
    // Starting the display touches no control; the first calls come from ticks.
    EXPECT_THAT(ctx.log.calls(), IsEmpty());
}

// One tick in full: the state before it, the estimate it reads, and the calls and state expected
// after it.
struct TickCase {
    const char* name;
    int32_t needle, target;  // state before the tick
    const char* shown;       // name shown before the tick, or null
    int32_t hz;
    Calls calls;
    int32_t newTarget, newNeedle;
    const char* newShown;
};
// GoogleTest uses this to print a failing parameter by its name.
void PrintTo(const TickCase& c, std::ostream* os) { *os << c.name; }

class WorkedTick : public DisplayTick, public ::testing::WithParamInterface<TickCase> {};

TEST_P(WorkedTick, CallsAndState) {
    const TickCase& c = GetParam();
    resume(c.needle, c.target, c.shown);
    EXPECT_EQ(tick(c.hz), c.newTarget);
    // The match is ordered, so a change in the sequence of highlights, needle and title fails as
    // much as a missing call.
    EXPECT_THAT(ctx.log.calls(), ElementsAreArray(c.calls));
    EXPECT_EQ(state.needleTarget, c.newTarget);
    EXPECT_EQ(state.needleValue, c.newNeedle);
    // The name shown is the entry's own string, not a copy of it.
    if (c.newShown) {
        EXPECT_EQ(state.shownName, &ctx.entry(c.newShown)->keyName);
    } else {
        EXPECT_EQ(state.shownName, nullptr);
    }
}

const Calls kSharp = {"keybutton.highlight(off)", "sharp.highlight(on)", "flat.highlight(off)"};
const Calls kFlat = {"keybutton.highlight(off)", "sharp.highlight(off)", "flat.highlight(on)"};
// Unlike the other two rows, this one switches the sharp and flat lights off before the key button
// goes on.
const Calls kInTune = {"sharp.highlight(off)", "flat.highlight(off)", "keybutton.highlight(on)"};

// Takes the left side by value and appends to that copy, so the shared rows above stay unchanged.
Calls operator+(Calls a, const Calls& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// One animate step is two calls, needle first and then title. The value goes through as it is,
// also when it is negative.
Calls animate(int32_t value, const char* title) {
    return {"slider.setIntValue(" + std::to_string(value) + ")", std::string("keybutton.setTitle(") + title + ")"};
}

// In the first case 84 Hz lies in E2's window above 82, so the sharp light goes on, the target
// becomes 91 and the needle steps from 50 to 51. In tune, the needle is first drawn where it
// stands and, if that is not 50, once more a step closer: 91, then 90. With no window, as at 100
// Hz, no light changes, but the needle still walks to the old target under the old name.
INSTANTIATE_TEST_SUITE_P(
    Cases, WorkedTick,
    ::testing::Values(
        TickCase{"sharp_e2_84", 50, 50, nullptr, 84, kSharp + animate(51, "E2"), 91, 51, "E2"},
        TickCase{"flat_e2_80", 50, 50, nullptr, 80, kFlat + animate(49, "E2"), 8, 49, "E2"},
        TickCase{"flat_e4_319_truncates_toward_zero", 50, 50, nullptr, 319, kFlat + animate(49, "E4"), -1, 49, "E4"},
        TickCase{"in_tune_away_from_fifty_animates_twice", 91, 91, "E2", 82,
                 kInTune + animate(91, "E2") + animate(90, "E2"), 50, 90, "E2"},
        TickCase{"in_tune_at_fifty_animates_once", 50, 50, nullptr, 146, kInTune + animate(50, "D3"), 50, 50, "D3"},
        TickCase{"no_window_keeps_target_and_name", 70, 91, "E2", 100, animate(71, "E2"), 91, 71, "E2"},
        TickCase{"nothing_before_the_first_match", 50, 50, nullptr, 0, {}, 50, 50, nullptr},
        TickCase{"above_every_window", 50, 50, nullptr, 349, {}, 50, 50, nullptr},
        TickCase{"reversal_turns_at_once", 70, 91, "E2", 80, kFlat + animate(69, "E2"), 8, 69, "E2"},
        // B3 sharp lands on the target the needle already has: no animate, so
        // the button keeps showing E2 although B3 is now the name to show.
        TickCase{"target_equal_to_needle_keeps_title", 91, 91, "E2", 253, kSharp, 91, 91, "B3"},
        TickCase{"walk_down_past_zero", 0, -52, "E2", 77, kFlat + animate(-1, "E2"), -52, -1, "E2"}),
    [](const ::testing::TestParamInfo<TickCase>& p) { return std::string(p.param.name); });

TEST_F(DisplayTick, NeedleWalksOneUnitPerTickAndRestsAtTheTarget) {
    // From 50 to the target 91 takes 41 ticks of one unit each.
    for (int i = 1; i <= 41; ++i) {
        tick(84);
        ASSERT_EQ(state.needleValue, 50 + i);
    }
    ctx.log.clear();
    // Tick 42 finds the needle at its target: the lights are set again, but neither slider nor
    // title is touched.
    tick(84);
    EXPECT_EQ(state.needleValue, 91);
    EXPECT_THAT(ctx.log.calls(), ElementsAreArray(kSharp));
}

// Every whole frequency from 0 to 400 Hz lights exactly the note whose
// window holds it, or nothing at all.
TEST_F(DisplayTick, EachFrequencyMatchesOnlyItsOwnWindow) {
    struct Window {
        const char* name;
        int32_t lower, upper;
    };
    // Both ends are inclusive and are the note's frequency divided and multiplied by the semitone
    // ratio, cut to whole Hz: for E2, 82 / 1.0594631 = 77.4 and 82 * 1.0594631 = 86.9 give 77 and
    // 86. No two windows overlap, so at most one name is expected.
    const Window windows[] = {{"E2", 77, 86},   {"A2", 103, 116}, {"D3", 137, 154},
                              {"G3", 184, 207}, {"B3", 233, 261}, {"E4", 310, 348}};
    for (int32_t hz = 0; hz <= 400; ++hz) {
        SCOPED_TRACE(hz);
        const char* expected = nullptr;
        for (const Window& w : windows) {
            if (hz >= w.lower && hz <= w.upper) expected = w.name;
        }
        // The name shown outlasts a tick without a match, so reusing one state would carry the
        // last note into the gaps.
        auto& fresh = testdisplay::newRecordingContext();
        display::DisplayState s = display::startDisplay(fresh.context.get());
        setFrequency(hz);
        display::displayTick(s, nullptr);
        if (expected) {
            ASSERT_NE(s.shownName, nullptr);
            EXPECT_EQ(*s.shownName, expected);
            const Calls calls = fresh.log.calls();
            // Stops the test before back() is called on an empty list.
            ASSERT_GE(calls.size(), 3u);
            // A new needle rests at 50, so a match also animates and the title comes last.
            EXPECT_EQ(calls.back(), std::string("keybutton.setTitle(") + expected + ")");
        } else {
            EXPECT_EQ(s.shownName, nullptr);
            EXPECT_THAT(fresh.log.calls(), IsEmpty());
        }
    }
}

struct BoundCase {
    int32_t hz;
    const char* note;
    int32_t target;
};
void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.hz << " Hz"; }

class WindowBound : public DisplayTick, public ::testing::WithParamInterface<BoundCase> {};

// Takes the first and last whole frequency of a window from a needle at 50. The targets reach past
// 0 and 100, from -56 to 147, yet the needle still moves by just one unit, to 49 or 51.
TEST_P(WindowBound, Target) {
    const BoundCase& c = GetParam();
    EXPECT_EQ(tick(c.hz), c.target);
    ASSERT_NE(state.shownName, nullptr);
    EXPECT_EQ(*state.shownName, c.note);
    EXPECT_THAT(ctx.log.calls(),
                ElementsAreArray((c.target < 50 ? kFlat : kSharp) + animate(c.target < 50 ? 49 : 51, c.note)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowBound,
    ::testing::Values(BoundCase{77, "E2", -52}, BoundCase{86, "E2", 132}, BoundCase{103, "A2", -56},
                      BoundCase{116, "A2", 141}, BoundCase{137, "D3", -53}, BoundCase{154, "D3", 142},
                      BoundCase{184, "G3", -52}, BoundCase{207, "G3", 144}, BoundCase{233, "B3", -45},
                      BoundCase{261, "B3", 145}, BoundCase{310, "E4", -47}, BoundCase{348, "E4", 147}),
    [](const ::testing::TestParamInfo<BoundCase>& p) { return std::to_string(p.param.hz) + "Hz"; });

TEST_F(DisplayTick, TraceShowsTheTargetOnEveryTickInTheCurrentEditionOnly) {
    Trace trace;
    tick(0, trace.file());    // no match yet
    tick(84, trace.file());   // sharp
    tick(100, trace.file());  // no window: the old target again
    tick(82, trace.file());   // in tune
    // The edition is fixed when compiling, so a build checks one of the two outcomes: no trace at
    // all, or one line per tick.
    if constexpr (edition::kClassic) {
        EXPECT_EQ(trace.text(), "");
    } else {
        EXPECT_EQ(trace.text(),
                  "slider value = 50\n"
                  "slider value = 91\n"
                  "slider value = 91\n"
                  "slider value = 50\n");
    }
}

// The display thread reads the estimate while the worker keeps storing new
// ones; run under ThreadSanitizer this checks the one shared value.
TEST_F(DisplayTick, ReadsTheEstimateWhileAnotherThreadStoresIt) {
    std::thread worker([] {
        // Mixes sharp, flat, in-tune and unmatched values, so the reader keeps changing direction
        // and branch.
        const int32_t estimates[] = {84, 0, 319, 82, 253, 1000, 77};
        for (int i = 0; i < 20000; ++i) {
            sampleAnalyzer.fundamentalFreq.store(estimates[i % 7]);
        }
    });
    // The state belongs to this thread alone until both joins; only the estimate is shared.
    std::thread displayThread([this] {
        for (int i = 0; i < 20000; ++i) {
            display::displayTick(state, nullptr);
        }
    });
    worker.join();
    displayThread.join();
    // Which estimates a tick sees depends on timing, so just a range can be checked. It spans the
    // lowest and highest targets of the window edges, at 103 Hz and 348 Hz; the needle starts
    // between them and moves only towards a target.
    EXPECT_GE(state.needleValue, -56);
    EXPECT_LE(state.needleValue, 147);
}

}  // namespace
