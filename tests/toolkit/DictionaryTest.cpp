// The keyed table, the recording fakes and detached threads.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <pthread.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "toolkit/Dictionary.h"
#include "toolkit/Recording.h"
#include "toolkit/Threads.h"

using ::testing::ElementsAre;

namespace {

struct Thing : toolkit::Object {};

TEST(Dictionary, KeepsInsertionOrderAndReplacesInPlace) {
    Thing a, b, c, d;
    toolkit::Dictionary table;
    EXPECT_EQ(table.count(), 0u);
    EXPECT_EQ(table.objectForKey("a"), nullptr);
    table.setObject(&a, "slider");
    table.setObject(&b, "keybutton");
    table.setObject(&c, "sharp");
    table.setObject(&d, "keybutton");  // same key: new value, old place
    EXPECT_EQ(table.count(), 3u);
    EXPECT_THAT(table.allValues(), ElementsAre(&a, &d, &c));
    EXPECT_THAT(table.allKeys(), ElementsAre("slider", "keybutton", "sharp"));
    EXPECT_EQ(table.objectForKey("keybutton"), &d);
    EXPECT_EQ(table.objectForKey("sharp"), &c);
    // Keys match whole and by case: with "sharp" stored, neither another capital nor a longer key
    // finds it, and a miss gives null.
    EXPECT_EQ(table.objectForKey("Sharp"), nullptr);
    EXPECT_EQ(table.objectForKey("sharpx"), nullptr);
    EXPECT_EQ(table.objectForKey(""), nullptr);
}

// Button, slider and table write to the same log, so the order of calls across different controls
// can be checked, not just the calls of each. Of the table's calls only the lookup is expected
// there; setObject leaves no entry.
TEST(RecordingFakes, ShareOneLogAcrossControls) {
    toolkit::CallLog log;
    toolkit::RecordingButton button("keybutton", log);
    toolkit::RecordingSlider slider("slider", log);
    toolkit::RecordingDictionary table(log);
    table.setObject(&slider, "slider");
    EXPECT_EQ(table.objectForKey("slider"), &slider);
    button.setFont(toolkit::boldSystemFontOfSize(48.0f));
    button.highlight(true);
    slider.setIntValue(-56);
    button.setTitle("E2");
    button.highlight(false);
    EXPECT_THAT(log.calls(),
                ElementsAre("lookup(slider)", "keybutton.setFont(bold 48)", "keybutton.highlight(on)",
                            "slider.setIntValue(-56)", "keybutton.setTitle(E2)", "keybutton.highlight(off)"));
    log.clear();
    EXPECT_TRUE(log.calls().empty());
}

// The body reads its own name, so the name must be in place before the body runs. Linux thread
// names hold 16 bytes with the closing null, so the 18 characters given are cut to 15,
// "fl-a-long-name-".
TEST(StartNamedThread, RunsTheBodyOnAThreadAlreadyNamed) {
    std::promise<std::string> seen;
    std::future<std::string> done = seen.get_future();
    const std::thread::id caller = std::this_thread::get_id();
    const toolkit::ThreadStart start = toolkit::startNamedThread("fl-a-long-name-cut", [&seen, caller] {
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        seen.set_value(std::string(name) + (std::this_thread::get_id() != caller ? " elsewhere" : " here"));
    });
    EXPECT_TRUE(start.started());
    EXPECT_EQ(start.reason(), "");
    // The promise is how the thread's result comes back. The wait is bounded so that a body that
    // never runs fails the test instead of hanging it.
    ASSERT_EQ(done.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(done.get(), "fl-a-long-name- elsewhere");
}

// Builds the ThreadStart straight from EAGAIN, so no real shortage of threads is needed. The
// expected line is made of the program's short name, the thread's name, the reason in brackets and
// the consequence passed by the caller.
TEST(StartNamedThread, ARefusalIsToldAsOneLineWithTheSystemsWords) {
    const toolkit::ThreadStart refused{EAGAIN};
    EXPECT_FALSE(refused.started());
    EXPECT_EQ(refused.reason(), "Resource temporarily unavailable");
    testing::internal::CaptureStderr();
    toolkit::reportRefusedThread("fl-display", refused.reason(), "the tuner cannot start");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string(program_invocation_short_name) +
                  ": the system refused the thread fl-display (Resource temporarily unavailable): the tuner cannot "
                  "start\n");
}

// Covers a date one second in the past and a duration of zero. No time is measured: the test
// passes once both calls have returned.
TEST(Sleep, ReturnsAtOnceForAMomentPassed) {
    toolkit::sleepUntil(toolkit::dateWithTimeIntervalSinceNow(-1.0));
    toolkit::sleepFor(0.0);
    SUCCEED();
}

}  // namespace
