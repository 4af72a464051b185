// When the reading is told in words, and which words: the voice alone, then
// through display ticks against recording controls.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DisplayContext.h"
#include "analysis/FastFourier.h"
#include "display/DisplayLoop.h"
#include "display/ReadingVoice.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

struct WordsCase {
    const char* note;
    int32_t mode, target;
    const char* words;
};

TEST(ReadingWords, NoteStateAndCentsFromTheNeedleTarget) {
    const WordsCase cases[] = {
        {"E2", display::kModeSharp, 91, "E2, sharp, 41 cents"}, {"A2", display::kModeInTune, 50, "A2, in tune"},
        {"E4", display::kModeFlat, -6, "E4, flat, 56 cents"},   {"D3", display::kModeSharp, 51, "D3, sharp, 1 cent"},
        {"G3", display::kModeFlat, 49, "G3, flat, 1 cent"},     {"B3", 3, 70, "B3"},
    };
    for (const WordsCase& c : cases) {
        char out[48];
        const std::size_t length = display::readingWords(c.note, c.mode, c.target, out, sizeof out);
        EXPECT_EQ(std::string(out, length), c.words);
    }
    // Cut to fit, never past the buffer.
    char small[8];
    EXPECT_EQ(std::string(small, display::readingWords("E2", display::kModeSharp, 91, small, sizeof small)), "E2, sha");
}

// Readings fed one per tick, each held for a number of ticks; what the voice
// tells, as "tick:words".
struct Held {
    const std::string* note;  // null: a tick that matched nothing
    int32_t mode, target, ticks;
};
std::vector<std::string> told(display::ReadingVoice& voice, const std::vector<Held>& readings) {
    std::vector<std::string> out;
    int tick = 0;
    for (const Held& r : readings) {
        for (int i = 0; i < r.ticks; ++i, ++tick) {
            if (voice.tick(r.note, r.mode, r.target)) {
                out.push_back(std::to_string(tick) + ":" + std::string(voice.words()));
            }
        }
    }
    return out;
}

const std::string kE2 = "E2", kA2 = "A2", kE4 = "E4";
constexpr int32_t kHold = display::kReadingHoldTicks;
// One analysis of a full store: 0.74 s plus work, at most about 45 ticks.
constexpr int32_t kOneStore = 45;

TEST(ReadingVoice, TellsASteadyReadingOnceAfterItHasStood) {
    display::ReadingVoice voice;
    EXPECT_EQ(voice.note(), nullptr);
    EXPECT_THAT(told(voice, {{&kE2, display::kModeSharp, 91, 8 * 50}}),
                ElementsAre(std::to_string(kHold - 1) + ":E2, sharp, 41 cents"));
    EXPECT_EQ(voice.note(), &kE2);
}

TEST(ReadingVoice, TellsEachChangeOfNoteOrState) {
    display::ReadingVoice voice;
    EXPECT_THAT(told(voice, {{&kE2, display::kModeSharp, 91, 400},
                             {&kA2, display::kModeInTune, 50, 400},
                             {&kA2, display::kModeFlat, 20, 400},
                             {&kE4, display::kModeFlat, -6, 400}}),
                ElementsAre(std::to_string(kHold - 1) + ":E2, sharp, 41 cents",
                            std::to_string(400 + kHold - 1) + ":A2, in tune",
                            std::to_string(800 + kHold - 1) + ":A2, flat, 30 cents",
                            std::to_string(1200 + kHold - 1) + ":E4, flat, 56 cents"));
}

TEST(ReadingVoice, NeverTellsAReadingTheNextAnalysisTakesBack) {
    display::ReadingVoice voice;
    // A2 to E4 by way of one store that showed a wrong note (D3 flat here).
    const std::string kD3 = "D3";
    EXPECT_THAT(told(voice, {{&kA2, display::kModeInTune, 50, 400},
                             {&kD3, display::kModeFlat, 10, kOneStore},
                             {&kE4, display::kModeFlat, -6, 400}}),
                ElementsAre(std::to_string(kHold - 1) + ":A2, in tune",
                            std::to_string(400 + kOneStore + kHold - 1) + ":E4, flat, 56 cents"));
    // A reading that comes back after such a store is not told again.
    display::ReadingVoice again;
    EXPECT_THAT(told(again, {{&kA2, display::kModeInTune, 50, 400},
                             {&kA2, display::kModeSharp, 55, kOneStore},
                             {&kA2, display::kModeInTune, 50, 400}}),
                ElementsAre(std::to_string(kHold - 1) + ":A2, in tune"));
}

TEST(ReadingVoice, AlternatingReadingsAreNotTold) {
    display::ReadingVoice voice;
    std::vector<Held> flicker;
    flicker.reserve(40);
    for (int i = 0; i < 20; ++i) {
        flicker.push_back({&kE2, display::kModeInTune, 50, kOneStore});
        flicker.push_back({&kE2, display::kModeSharp, 71, kOneStore});
    }
    EXPECT_THAT(told(voice, flicker), IsEmpty());
}

TEST(ReadingVoice, TicksWithoutAMatchLeaveTheReadingStanding) {
    display::ReadingVoice voice;
    // Gaps (silence, a sound outside every window) neither tell nor restart.
    EXPECT_THAT(told(voice, {{nullptr, 0, 50, 200},
                             {&kE2, display::kModeSharp, 91, kHold / 2},
                             {nullptr, 0, 91, 100},
                             {&kE2, display::kModeSharp, 91, kHold / 2},
                             {nullptr, 0, 91, 400}}),
                ElementsAre(std::to_string(200 + kHold / 2 + 100 + kHold / 2 - 1) + ":E2, sharp, 41 cents"));
}

TEST(ReadingVoice, TellsAtMostOnceInAnyHoldOfTicks) {
    // Readings that each stand just long enough: the tellings stay a hold apart.
    display::ReadingVoice voice;
    std::vector<Held> readings;
    readings.reserve(30);
    for (int i = 0; i < 30; ++i) {
        readings.push_back({i % 2 ? &kE2 : &kA2, display::kModeInTune, 50, kHold});
    }
    const std::vector<std::string> out = told(voice, readings);
    ASSERT_EQ(out.size(), 30u);
    for (std::size_t i = 1; i < out.size(); ++i) {
        EXPECT_GE(std::stoi(out[i]) - std::stoi(out[i - 1]), kHold);
    }
}

// Through the display loop: a steady tone gives one tellReading, with the
// entry's name and the words.
TEST(DisplayTickReading, ASteadyToneTellsTheNoteButtonOnce) {
    testdisplay::RecordingContext& ctx = testdisplay::newRecordingContext();
    display::DisplayState state = display::startDisplay(ctx.context.get());
    sampleAnalyzer.fundamentalFreq.store(84);
    std::vector<std::string> readings;
    for (int i = 0; i < 8 * 50; ++i) {
        display::displayTick(state, nullptr);
    }
    for (const std::string& call : ctx.log.calls()) {
        if (call.find("tellReading") != std::string::npos) readings.push_back(call);
    }
    EXPECT_THAT(readings, ElementsAre("keybutton.tellReading(E2|E2, sharp, 41 cents)"));
    sampleAnalyzer.fundamentalFreq.store(0);
}

}  // namespace
