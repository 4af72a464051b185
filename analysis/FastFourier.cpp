// SampleAnalyzer's operations and the one analyzer, sampleAnalyzer
// (analysis/FastFourier.h says why the file is named so).
#include "analysis/FastFourier.h"

#include <cmath>
#include <cstring>

#include "analysis/FastTransform.h"

#if defined(__FAST_MATH__)
#error "the analysis must round every single-precision operation on its own: no -ffast-math"
#endif

using analysis::kFrameLength;

SampleAnalyzer sampleAnalyzer;

void SampleAnalyzer::InitBuffers(const void* samples, int32_t count) {
    sampleCount = count;
    // Bit copies: signed zeros and NaN payloads reach both arrays unchanged.
    // A count above the frame breaks the caller's promise; copying no more
    // than the frame keeps that from writing past the arrays.
    const std::size_t loaded = count <= 0 ? 0 : static_cast<std::size_t>(count < kFrameLength ? count : kFrameLength);
    const std::size_t rest = static_cast<std::size_t>(kFrameLength) - loaded;
    if (loaded > 0) {
        std::memcpy(realPart, samples, loaded * sizeof(float));
        std::memcpy(inputSamples, samples, loaded * sizeof(float));
    }
    std::memset(realPart + loaded, 0, rest * sizeof(float));
    std::memset(inputSamples + loaded, 0, rest * sizeof(float));
    std::memset(imagPart, 0, sizeof imagPart);
}

float SampleAnalyzer::GetPeakVolume() {
    const int32_t scanned = sampleCount < kFrameLength ? sampleCount : kFrameLength;
    peakVolume = analysis::fast::peakLevel(inputSamples, scanned, analysis::fast::preferredIsa());
    return peakVolume;
}

void SampleAnalyzer::FFTransform() { analysis::fast::transform(realPart, imagPart, analysis::fast::preferredIsa()); }

namespace {

// Bin magnitude: both parts widened to double; squares, sum and root in double.
inline double binMagnitude(const SampleAnalyzer& a, int32_t bin) {
    const auto re = static_cast<double>(a.realPart[bin]);
    const auto im = static_cast<double>(a.imagPart[bin]);
    return std::sqrt(re * re + im * im);
}

}  // namespace

int32_t SampleAnalyzer::GetFundamentalFreq() {
    // Strongest bin of the lower half. The running best is kept in
    // single precision and widened for each comparison, so of equal
    // magnitudes the lowest bin wins and a NaN never wins.
    const int32_t k = analysis::fast::strongestBin(realPart, imagPart, analysis::fast::preferredIsa());

    // The strongest bin and the bins where its fundamental would lie if it
    // were the 2nd, 3rd or 4th harmonic.
    const auto m1 = static_cast<float>(binMagnitude(*this, k));
    const auto m2 = static_cast<float>(binMagnitude(*this, k / 2));
    const auto m3 = static_cast<float>(binMagnitude(*this, k / 3));
    const auto m4 = static_cast<float>(binMagnitude(*this, k / 4));

    // Frequency of the strongest bin.
    const float hz = static_cast<float>(k) * analysis::kBinWidthHz;

    // Every test is made; the last one that passes decides. The divided
    // frequency is always the strongest bin's, divided by d, and the
    // conversion truncates toward zero. Nothing passing keeps the old value.
    // The value is worked out first and stored once, so the display never
    // sees an intermediate estimate.
    bool found = false;
    int32_t estimate = 0;
    const float magnitudes[4] = {m1, m2, m3, m4};
    const float divisors[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    for (int d = 0; d < 4; ++d) {
        if (magnitudes[d] > analysis::kMagnitudeThreshold) {
            estimate = static_cast<int32_t>(d == 0 ? hz : hz / divisors[d]);
            found = true;
        }
    }
    if (found) {
        fundamentalFreq.store(estimate, std::memory_order_relaxed);
    }
    // The estimate now in force, new or kept.
    return fundamentalFreq.load(std::memory_order_relaxed);
}
