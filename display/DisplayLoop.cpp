#include "display/DisplayLoop.h"

#include <atomic>
#include <cmath>
#include <cstdio>

#include "analysis/FastFourier.h"
#include "display/DisplayContext.h"
#include "display/TunerDisplay.h"
#include "edition/Edition.h"
#include "toolkit/Controls.h"
#include "toolkit/Threads.h"

namespace display {

DisplayState startDisplay(toolkit::Dictionary* context) {
    DisplayState state;
    state.context = context;
    const auto* notes = static_cast<const toolkit::Dictionary*>(context->objectForKey(kNotesKey));
    for (toolkit::Object* value : notes->allValues()) {
        state.entries.push_back(static_cast<const FreqKeyName*>(value));
    }
    state.semitoneRatio = powf(2.0f, kSemitoneExponent);
    return state;
}

int32_t displayTick(DisplayState& state, toolkit::OutputWriter* trace) {
    // The latest estimate: one atomic load. Nothing else is published
    // through it, so no ordering is needed.
    const float f = static_cast<float>(sampleAnalyzer.fundamentalFreq.load(std::memory_order_relaxed));

    // The first entry whose window, one semitone either side and both ends
    // included, holds f. The windows do not overlap, so the entry order
    // does not matter. Bounds truncate; comparisons are in single precision.
    const std::string* matched = nullptr;
    int32_t mode = kModeInTune;
    for (const FreqKeyName* entry : state.entries) {
        const float note = static_cast<float>(entry->freqHz);
        const auto upper = static_cast<int32_t>(note * state.semitoneRatio);
        const auto lower = static_cast<int32_t>(note / state.semitoneRatio);
        if (!(f >= static_cast<float>(lower) && f <= static_cast<float>(upper))) {
            continue;
        }
        // The distance in hertz is exact in single precision; the cents are
        // worked out in double and truncated toward zero (-1.84 gives -1).
        const double q =
            (static_cast<double>(note) + static_cast<double>(std::fabs(note - f))) / static_cast<double>(note);
        if (f > note) {
            TunerDisplay::lightButtons(state.context, kModeSharp);
            state.needleTarget = static_cast<int32_t>(50.0 + 1200.0 * std::log2(q));
            state.shownName = &entry->keyName;
        } else if (f < note) {
            TunerDisplay::lightButtons(state.context, kModeFlat);
            state.needleTarget = static_cast<int32_t>(50.0 + -1200.0 * std::log2(q));
            state.shownName = &entry->keyName;
        } else {
            TunerDisplay::lightButtons(state.context, kModeInTune);
            state.needleTarget = kNeedleInTune;
            state.shownName = &entry->keyName;
            // Shows the name at once, with the needle where it still is.
            TunerDisplay::animateDisplay(state.context, state.needleValue, *state.shownName);
        }
        matched = &entry->keyName;
        mode = f > note ? kModeSharp : f < note ? kModeFlat : kModeInTune;
        break;
    }

    // The trace, on every tick, matched or not.
    if constexpr (edition::kWritesTrace) {
        if (trace != nullptr) {
            char line[32];
            const int size = std::snprintf(line, sizeof line, "slider value = %d\n", state.needleTarget);
            if (size > 0) {
                trace->writeTrace({line, static_cast<std::size_t>(size)});
            }
        }
    }

    // One unit toward the target: the needle's only smoothing.
    if (state.needleValue != state.needleTarget) {
        state.needleValue += state.needleValue < state.needleTarget ? 1 : -1;
        TunerDisplay::animateDisplay(state.context, state.needleValue, *state.shownName);
    }

    // The reading in words: shown on every change, told once it has stood
    // long enough.
    const ReadingVoice::Say say = state.voice.tick(matched, mode, state.needleTarget);
    if (say != ReadingVoice::Say::Nothing) {
        auto* note = static_cast<toolkit::Button*>(state.context->objectForKey(kKeyButtonKey));
        if (say == ReadingVoice::Say::Tell) {
            note->tellReading(state.voice.told());
        } else {
            note->describeReading(state.voice.reading());
        }
    }
    return state.needleTarget;
}

}  // namespace display

void TunerDisplay::FL_UPDATE_VL_DISPLAY(toolkit::Dictionary* context) {
    display::DisplayState state = display::startDisplay(context);
    // Each line goes out at once or, when the reader is not taking any, is
    // dropped: a stalled reader must never stop the needle.
    toolkit::OutputWriter* const trace = edition::kWritesTrace ? &toolkit::standardOutput() : nullptr;
    for (;;) {
        // Late ticks are not made up: each sleep starts from now.
        toolkit::sleepFor(display::kTickSeconds);
        display::displayTick(state, trace);
    }
}
