// The display loop: every 20 ms, the latest fundamental frequency becomes the
// lights, a needle target and the note name, and the needle moves one unit
// toward its target.
//
// The needle scale: 50 is in tune; above the note one unit is one cent; below
// it the distance is mirrored to as many hertz above the note before it is
// measured. For the six notes targets run from -56 to 147.
//
// TunerDisplay::FL_UPDATE_VL_DISPLAY is startDisplay, then forever:
// sleep until 0.02 s after now, displayTick. Tests call displayTick directly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "display/FreqKeyName.h"
#include "display/ReadingVoice.h"
#include "toolkit/Dictionary.h"
#include "toolkit/StandardOutput.h"

namespace display {

inline constexpr int32_t kNeedleInTune = 50;
inline constexpr double kTickSeconds = 0.02;
// 2^(1/12) as the single-precision powf gives it: 1.0594631.
inline constexpr float kSemitoneExponent = 0.083333336f;

// Indicator modes of TunerDisplay::lightButtons.
inline constexpr int32_t kModeFlat = 0;
inline constexpr int32_t kModeSharp = 1;
inline constexpr int32_t kModeInTune = 2;

// Everything the display thread keeps between ticks; private to that thread.
struct DisplayState {
    toolkit::Dictionary* context = nullptr;
    std::vector<const FreqKeyName*> entries;  // the note table's values, in its order
    float semitoneRatio = 0.0f;
    int32_t needleValue = kNeedleInTune;   // last value given to the needle
    int32_t needleTarget = kNeedleInTune;  // where the needle is heading
    // The last matching entry's keyName itself (not a copy); null until the
    // first match. Never read while null: the target leaves 50 only at a match.
    const std::string* shownName = nullptr;
    // When the reading is told to assistive technology (display/ReadingVoice.h).
    ReadingVoice voice;
};

// The start steps: the entry list from the context's "notes" table, the
// needle at 50 heading for 50, no name, the semitone ratio. The only place
// the loop allocates.
DisplayState startDisplay(toolkit::Dictionary* context);

// One tick without its sleep: reads sampleAnalyzer.fundamentalFreq once,
// matches it, sets the lights and the target, writes "slider value = %d\n"
// with the target to `trace` (current edition only; null writes nothing),
// then steps the needle, and last gives the note button the reading in words:
// shown whenever it changes (Button::describeReading), told when the voice
// says it is time (Button::tellReading, about once in over a second at most).
// Calls TunerDisplay::lightButtons/animateDisplay.
// Never waits on the trace's reader: a line it cannot take now is dropped.
// Allocates nothing. Returns the target.
int32_t displayTick(DisplayState& state, toolkit::OutputWriter* trace);

}  // namespace display
