/*
 * Cuts the input into blocks, gives them to the capture code and, at each hand-off, runs the
 * analysis and starts a new StoreReading. Display ticks are run up to the end of each block before
 * that block is captured, and they complete the latest reading from the display state and a Panel
 * of controls that only remember what they were told. Estimates pass from analysis to display
 * through the global sampleAnalyzer, which measure resets at its start. windowOf keeps a display
 * state of its own, so it can be called without a measurement.
 */
#include "bench/accuracy/Measure.h"

#include <aubio/aubio.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "analysis/AnalysisWorker.h"
#include "analysis/FastFourier.h"
#include "capture/AudioBuffer.h"
#include "display/DisplayContext.h"
#include "display/DisplayLoop.h"
#include "display/FreqKeyName.h"
#include "toolkit/Controls.h"
#include "toolkit/Dictionary.h"

namespace accuracy {

namespace {

// Controls that keep their state instead of drawing it.
class Lamp final : public toolkit::Button {
public:
    void highlight(bool on) override { lit = on; }
    void setTitle(const std::string& text) override { title = text; }
    void setFont(const toolkit::Font& /*font*/) override {}
    bool lit = false;
    std::string title;
};

class Needle final : public toolkit::Slider {
public:
    void setIntValue(int32_t v) override { value = v; }
    int32_t value = 50;
};

// The note table, made once as in the program and never freed.
toolkit::Dictionary* noteTable() {
    static toolkit::Dictionary* const table = FreqKeyName::FL_GET_TONAL_FREQUENCES();
    return table;
}

// The display reaches the controls through `context`, which is filled with their addresses. A
// Panel must therefore stay where it is and outlive any DisplayState started from it.
struct Panel {
    Lamp keybutton, sharp, flat;
    Needle slider;
    toolkit::Dictionary context;

    Panel() { display::fillDisplayContext(context, {&slider, &keybutton, &sharp, &flat}, noteTable()); }
    std::string light() const {
        if (flat.lit) return "flat";
        if (keybutton.lit) return "in tune";
        if (sharp.lit) return "sharp";
        return "";
    }
};

constexpr int32_t kNoEstimate = -1;  // never a result: estimates are >= 0

}  // namespace

std::string windowOf(double hz) {
    static const display::DisplayState kWindows = [] {
        // Static because the state kept in kWindows was started from this panel's context.
        static Panel panel;
        return display::startDisplay(&panel.context);
    }();
    for (const FreqKeyName* entry : kWindows.entries) {
        const auto note = static_cast<float>(entry->freqHz);
        // Both bounds are cut to whole hertz: an entry of 82 with a ratio of 1.0595 gives 77 to
        // 86, so 86.5 is outside. If windows overlap, the first entry wins.
        const auto upper = static_cast<int32_t>(note * kWindows.semitoneRatio);
        const auto lower = static_cast<int32_t>(note / kWindows.semitoneRatio);
        if (hz >= lower && hz <= upper) return entry->keyName;
    }
    return "";
}

std::optional<double> referencePitch(const float* samples, int32_t count) {
    constexpr uint_t kFrame = 4096;
    constexpr uint_t kHop = 512;
    aubio_pitch_t* pitch = new_aubio_pitch("yinfft", kFrame, kHop, 44100);
    aubio_pitch_set_unit(pitch, "Hz");
    fvec_t* in = new_fvec(kHop);
    fvec_t* out = new_fvec(1);
    std::vector<double> found;
    for (int32_t start = 0; start + static_cast<int32_t>(kHop) <= count; start += static_cast<int32_t>(kHop)) {
        std::copy_n(samples + start, kHop, in->data);
        // Hops before the first full frame are fed in too, because aubio builds each frame from
        // the hops it has been given. Seven are skipped below; the eighth ends at sample 4096 and
        // is the first to count.
        aubio_pitch_do(pitch, in, out);
        // Only frames that lie wholly inside the store.
        if (start + static_cast<int32_t>(kHop) < static_cast<int32_t>(kFrame)) continue;
        if (out->data[0] > 0.0f) {
            found.push_back(out->data[0]);
        }
    }
    del_fvec(out);
    del_fvec(in);
    del_aubio_pitch(pitch);
    if (found.empty()) return std::nullopt;
    // For an even count this is the upper of the two middle values. nth_element puts just that one
    // in place, which is cheaper than a full sort.
    const auto middle = found.begin() + static_cast<std::ptrdiff_t>(found.size() / 2);
    std::nth_element(found.begin(), middle, found.end());
    return *middle;
}

std::vector<StoreReading> measure(const std::vector<float>& input, bool withReference) {
    Panel panel;
    display::DisplayState state = display::startDisplay(&panel.context);
    sampleAnalyzer.fundamentalFreq.store(0);
    const auto buffer = std::make_unique<VLAudioBuffer>();

    std::vector<StoreReading> readings;
    bool awaitingTick = false;
    int64_t nextTick = kTickFrames;
    // Runs the display ticks due before audio frame `frame`.
    auto tickUntil = [&](int64_t frame) {
        // nextTick carries over between calls, so no tick is run twice or lost. A tick exactly at
        // `frame` waits for the next call. The first block ends at 4096 and gets the ticks at 882,
        // 1764, 2646 and 3528.
        for (; nextTick < frame; nextTick += kTickFrames) {
            display::displayTick(state, nullptr);
            if (readings.empty()) continue;
            StoreReading& r = readings.back();
            // Light, note and target are taken at the first tick after a store; the needle is
            // overwritten at each tick, so its last position remains.
            if (awaitingTick) {
                r.light = panel.light();
                r.shownNote = panel.keybutton.title;
                r.target = state.needleTarget;
                awaitingTick = false;
            }
            r.needle = state.needleValue;
        }
    };

    const std::size_t fileBlocks = (input.size() + kBlockFrames - 1) / kBlockFrames;
    std::vector<float> block(kBlockFrames);
    int64_t storeStart = 0;
    int64_t lastHandOff = 0;
    // The extra round is the silent block: a file of exactly 8 blocks fills the store, but only a
    // ninth block hands it off.
    for (std::size_t b = 0; b < fileBlocks + 1; ++b) {
        const auto first = static_cast<int64_t>(b) * kBlockFrames;
        // Clears what the previous block left, so a partial last block ends in silence.
        std::fill(block.begin(), block.end(), 0.0f);
        if (first < static_cast<int64_t>(input.size())) {
            const auto n = std::min<std::size_t>(kBlockFrames, input.size() - static_cast<std::size_t>(first));
            std::copy_n(input.begin() + first, n, block.begin());
        }
        // The block is there once its last frame has been recorded.
        tickUntil(first + kBlockFrames);
        // Must be asked before captureBlock, which adds this block to the store; only an empty,
        // writable store starts here.
        if (buffer->WriteStatus() && buffer->NumberofSamples() == 0) storeStart = first;
        if (capture::captureBlock(*buffer, block.data(), kBlockFrames) != capture::BlockOutcome::HandedOff) {
            continue;
        }
        StoreReading r;
        r.index = static_cast<int32_t>(readings.size());
        r.firstFrame = storeStart;
        const float* samples = buffer->AudioBuffer();
        const int32_t count = buffer->NumberofSamples();
        // Peak and reference are taken before the analysis cycle is given the buffer.
        for (int32_t i = 0; i < count; ++i) r.peak = std::max(r.peak, std::fabs(samples[i]));
        if (withReference) r.referenceHz = referencePitch(samples, count);
        // The program keeps the previous estimate when nothing passes; a
        // value no estimate can take tells the two apart, and the previous
        // one is put back so that the display sees what the program's would.
        const int32_t previous = sampleAnalyzer.fundamentalFreq.exchange(kNoEstimate);
        analysis::runAnalysisCycle(*buffer);
        const int32_t estimate = sampleAnalyzer.fundamentalFreq.load();
        // An estimate of 0 still counts as an estimate; only the marker means that nothing passed.
        if (estimate == kNoEstimate) {
            sampleAnalyzer.fundamentalFreq.store(previous);
        } else {
            r.fundamental = estimate;
            r.window = windowOf(estimate);
        }
        readings.push_back(r);
        awaitingTick = true;
        lastHandOff = first + kBlockFrames;
    }
    // The last store is watched as long as the others.
    tickUntil(lastHandOff + 9 * static_cast<int64_t>(kBlockFrames));
    return readings;
}

}  // namespace accuracy
