// When the reading is told in words, and which words: the voice alone, then
// through display ticks against recording controls.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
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
    display::ReadingPart part;
    const char* words;
};

TEST(ReadingWords, NoteStateAndCentsFromTheNeedleTarget) {
    using display::ReadingPart;
    const WordsCase cases[] = {
        {"E2", display::kModeSharp, 91, ReadingPart::Whole, "E2, sharp, 41 cents"},
        {"A2", display::kModeInTune, 50, ReadingPart::Whole, "A2, in tune"},
        {"E4", display::kModeFlat, -6, ReadingPart::Whole, "E4, flat, 56 cents"},
        {"D3", display::kModeSharp, 51, ReadingPart::Whole, "D3, sharp, 1 cent"},
        {"G3", display::kModeFlat, 49, ReadingPart::Whole, "G3, flat, 1 cent"},
        {"B3", 3, 70, ReadingPart::Whole, "B3"},
        {"E4", display::kModeFlat, 19, ReadingPart::StateAndCents, "flat, 31 cents"},
        {"E4", display::kModeInTune, 50, ReadingPart::StateAndCents, "in tune"},
        {"E4", display::kModeFlat, 19, ReadingPart::Cents, "31 cents"},
        {"E4", display::kModeSharp, 51, ReadingPart::Cents, "1 cent"},
        {"E4", display::kModeInTune, 50, ReadingPart::Cents, "in tune"},
        {"B3", 3, 70, ReadingPart::Cents, "B3"},
    };
    for (const WordsCase& c : cases) {
        char out[48];
        const std::size_t length =
            toolkit::englishWords(display::readingOf(c.note, c.mode, c.target, c.part), out, sizeof out);
        EXPECT_EQ(std::string(out, length), c.words);
    }
    // Cut to fit, never past the buffer.
    char small[8];
    EXPECT_EQ(std::string(
                  small, toolkit::englishWords(display::readingOf("E2", display::kModeSharp, 91), small, sizeof small)),
              "E2, shar");
}

// Readings fed one per tick, each held for a number of ticks; what the voice
// tells, as "tick:words" (the reading in English words).
struct Held {
    const std::string* note;  // null: a tick that matched nothing
    int32_t mode, target, ticks;
};
std::string english(const toolkit::Reading& reading) {
    char words[64];
    return {words, toolkit::englishWords(reading, words, sizeof words)};
}
std::vector<std::string> told(display::ReadingVoice& voice, const std::vector<Held>& readings,
                              std::vector<std::string>* shown = nullptr) {
    std::vector<std::string> out;
    int tick = 0;
    for (const Held& r : readings) {
        for (int i = 0; i < r.ticks; ++i, ++tick) {
            const display::ReadingVoice::Say say = voice.tick(r.note, r.mode, r.target);
            if (say == display::ReadingVoice::Say::Tell) {
                out.push_back(std::to_string(tick) + ":" + english(voice.told()));
            } else if (say == display::ReadingVoice::Say::Show && shown != nullptr) {
                shown->push_back(std::to_string(tick) + ":" + english(voice.reading()));
            }
        }
    }
    return out;
}
std::string at(int tick, const char* words) { return std::to_string(tick) + ":" + words; }

const std::string kE2 = "E2", kA2 = "A2", kE4 = "E4";
constexpr int32_t kHold = display::kReadingHoldTicks;
constexpr int32_t kFlat = display::kModeFlat, kSharp = display::kModeSharp, kInTune = display::kModeInTune;
// One analysis of a full store: 0.74 s plus work, at most about 45 ticks.
constexpr int32_t kOneStore = 45;

TEST(ReadingVoice, TellsASteadyReadingOnceAfterItHasStood) {
    display::ReadingVoice voice;
    EXPECT_EQ(voice.note(), nullptr);
    EXPECT_THAT(told(voice, {{&kE2, kSharp, 91, 8 * 50}}), ElementsAre(at(kHold - 1, "E2, sharp, 41 cents")));
    EXPECT_EQ(voice.note(), &kE2);
}

TEST(ReadingVoice, TellsEachChangeSayingOnlyWhatIsNew) {
    display::ReadingVoice voice;
    EXPECT_THAT(told(voice, {{&kE2, kSharp, 91, 400},
                             {&kA2, kInTune, 50, 400},
                             {&kA2, kFlat, 20, 400},
                             {&kA2, kFlat, 30, 400},
                             {&kA2, kSharp, 52, 400},
                             {&kE4, kFlat, -6, 400}}),
                ElementsAre(at(kHold - 1, "E2, sharp, 41 cents"), at(400 + kHold - 1, "A2, in tune"),
                            at(800 + kHold - 1, "flat, 30 cents"), at(1200 + kHold - 1, "20 cents"),
                            at(1600 + kHold - 1, "sharp, 2 cents"), at(2000 + kHold - 1, "E4, flat, 56 cents")));
}

// A peg turned slowly: E4 from 42 cents flat up to in tune, the estimate
// stepping one hertz every 2.5 s, and at each step one store that still
// shows the step before. Then the peg turned back, flatter. Each new value
// is told once, the way back as plainly as the way up.
TEST(ReadingVoice, TellsTheCentsOfAPegTurningEitherWay) {
    const int32_t up[] = {8, 13, 18, 23, 29, 34, 39, 44, 50};  // targets of 321..329 Hz
    std::vector<Held> glide;
    for (std::size_t i = 0; i < std::size(up); ++i) {
        const int32_t mode = up[i] == 50 ? kInTune : kFlat;
        if (i > 0) {
            glide.push_back({&kE4, kFlat, up[i - 1], kOneStore});
            glide.push_back({&kE4, mode, up[i], 10});
        }
        glide.push_back({&kE4, mode, up[i], 125 - (i > 0 ? kOneStore + 10 : 0)});
    }
    glide.push_back({&kE4, kFlat, 44, 125});
    glide.push_back({&kE4, kFlat, 39, 125});
    display::ReadingVoice voice;
    std::vector<std::string> out = told(voice, glide);
    for (std::string& line : out) line.erase(0, line.find(':') + 1);
    EXPECT_THAT(out, ElementsAre("E4, flat, 42 cents", "37 cents", "32 cents", "27 cents", "21 cents", "16 cents",
                                 "11 cents", "6 cents", "in tune", "flat, 6 cents", "11 cents"));
}

TEST(ReadingVoice, NeverTellsAReadingTheNextAnalysisTakesBack) {
    display::ReadingVoice voice;
    // A2 to E4 by way of one store that showed a wrong note (D3 flat here).
    const std::string kD3 = "D3";
    EXPECT_THAT(told(voice, {{&kA2, kInTune, 50, 400}, {&kD3, kFlat, 10, kOneStore}, {&kE4, kFlat, -6, 400}}),
                ElementsAre(at(kHold - 1, "A2, in tune"), at(400 + kOneStore + kHold - 1, "E4, flat, 56 cents")));
    // A reading that comes back after such a store, with other cents or
    // another state, is not told again.
    display::ReadingVoice again;
    EXPECT_THAT(told(again, {{&kE2, kFlat, 30, 400},
                             {&kE2, kFlat, 26, kOneStore},
                             {&kE2, kSharp, 55, kOneStore},
                             {&kE2, kFlat, 30, 400}}),
                ElementsAre(at(kHold - 1, "E2, flat, 20 cents")));
}

TEST(ReadingVoice, AlternatingReadingsAreNotTold) {
    for (const int32_t other : {71, 50}) {  // another state; other cents
        SCOPED_TRACE(other);
        display::ReadingVoice voice;
        std::vector<Held> flicker;
        flicker.reserve(40);
        for (int i = 0; i < 20; ++i) {
            flicker.push_back({&kE2, kSharp, 62, kOneStore});
            flicker.push_back({&kE2, other == 50 ? kInTune : kSharp, other, kOneStore});
        }
        EXPECT_THAT(told(voice, flicker), IsEmpty());
    }
}

TEST(ReadingVoice, TicksWithoutAMatchLeaveTheReadingStanding) {
    display::ReadingVoice voice;
    // Gaps (a sound outside every window) tell nothing of their own and
    // restart nothing: the reading on screen stands on through them.
    EXPECT_THAT(told(voice, {{nullptr, 0, 50, 200},
                             {&kE2, kSharp, 91, kHold / 2},
                             {nullptr, 0, 91, 100},
                             {&kE2, kSharp, 91, kHold / 2},
                             {nullptr, 0, 91, 400}}),
                ElementsAre(at(200 + kHold - 1, "E2, sharp, 41 cents")));
    // In tune is told a hold after it came, though the store after it read
    // a leaked sub-harmonic that matched no window (53 Hz for A2).
    display::ReadingVoice tuning;
    EXPECT_THAT(told(tuning, {{&kA2, kFlat, 34, 400},
                              {&kA2, kInTune, 50, kOneStore},
                              {nullptr, kFlat, 34, kOneStore},
                              {&kA2, kInTune, 50, 400}}),
                ElementsAre(at(kHold - 1, "A2, flat, 16 cents"), at(400 + kHold - 1, "in tune")));
}

TEST(ReadingVoice, TellsAtMostOnceInAnyHoldOfTicks) {
    // Readings that each stand just long enough: the tellings stay a hold
    // apart, whether the note, the state or the cents change.
    display::ReadingVoice voice;
    std::vector<Held> readings;
    readings.reserve(60);
    for (int i = 0; i < 30; ++i) {
        readings.push_back({i % 2 ? &kE2 : &kA2, kInTune, 50, kHold});
    }
    for (int i = 0; i < 30; ++i) {
        readings.push_back({&kA2, i % 3 ? kSharp : kFlat, 40 - i, kHold});
    }
    const std::vector<std::string> out = told(voice, readings);
    ASSERT_EQ(out.size(), 60u);
    for (std::size_t i = 1; i < out.size(); ++i) {
        EXPECT_GE(std::stoi(out[i]) - std::stoi(out[i - 1]), kHold);
    }
}

// What a user asks for is the reading of now: each change is shown in full
// on the tick it comes, told or not, and only a change is shown.
TEST(ReadingVoice, ShowsEveryChangeOfTheReadingAtOnce) {
    display::ReadingVoice voice;
    std::vector<std::string> shown;
    told(voice,
         {{&kE2, kFlat, 30, kOneStore},
          {nullptr, 0, 30, 10},
          {&kE2, kFlat, 26, 400},
          {&kE2, kInTune, 50, 10},
          {&kA2, kInTune, 50, 10}},
         &shown);
    EXPECT_THAT(shown, ElementsAre(at(0, "E2, flat, 20 cents"), at(kOneStore + 10, "E2, flat, 24 cents"),
                                   at(kOneStore + 410, "E2, in tune"), at(kOneStore + 420, "A2, in tune")));
}

// Through the display loop: a steady tone gives one tellReading, with the
// entry's name and the words, and the note button describes the reading of
// now from its first tick; a glide is told as it goes.
TEST(DisplayTickReading, TheNoteButtonIsToldAndDescribedTheReading) {
    testdisplay::RecordingContext& ctx = testdisplay::newRecordingContext();
    display::DisplayState state = display::startDisplay(ctx.context.get());
    auto readings = [&ctx] {
        std::vector<std::string> out;
        for (const std::string& call : ctx.log.calls()) {
            if (call.find("tellReading") != std::string::npos) out.push_back(call);
        }
        ctx.log.clear();
        return out;
    };
    sampleAnalyzer.fundamentalFreq.store(84);
    display::displayTick(state, nullptr);
    EXPECT_EQ(ctx.keybutton.described(), "E2, sharp, 41 cents");
    for (int i = 1; i < 8 * 50; ++i) {
        display::displayTick(state, nullptr);
    }
    EXPECT_THAT(readings(), ElementsAre("keybutton.tellReading(E2|E2, sharp, 41 cents)"));

    for (const int32_t hz : {83, 82}) {
        sampleAnalyzer.fundamentalFreq.store(hz);
        display::displayTick(state, nullptr);
        EXPECT_EQ(ctx.keybutton.described(), hz == 83 ? "E2, sharp, 20 cents" : "E2, in tune");
        for (int i = 1; i < 2 * 50; ++i) {
            display::displayTick(state, nullptr);
        }
    }
    EXPECT_THAT(readings(), ElementsAre("keybutton.tellReading(E2|20 cents)", "keybutton.tellReading(E2|in tune)"));
    sampleAnalyzer.fundamentalFreq.store(0);
}

}  // namespace
