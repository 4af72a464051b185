// The spectrum analyzer and the fundamental-frequency estimate.
//
// FastFourier is this module's name in the tree's layout, and it keeps it;
// what it holds is the analyzer class SampleAnalyzer and its one instance,
// sampleAnalyzer (a search for either lands here). The fast transform it
// runs is analysis/FastTransform.h.
//
// One global record, sampleAnalyzer, holds a 32768-sample frame and its
// spectrum. The analysis worker drives it once per full capture store:
//   InitBuffers -> FFTransform -> GetFundamentalFreq.
// Only the worker calls these operations; the display thread reads
// fundamentalFreq alone, as one atomic 32-bit value.
//
// Numerics: every single-precision operation is rounded on its own. This file
// and its sources must be compiled with -ffp-contract=off and never with
// -ffast-math; results are bit-identical in every build type.
#pragma once

#include <atomic>
#include <cstdint>

namespace analysis {

// Frame length N of the transform and of every array: 2^15 samples.
inline constexpr int32_t kFrameLength = 32768;
// Bins searched for the strongest component: 0 .. 16383 (the Nyquist bin 16384 excluded).
inline constexpr int32_t kSearchBins = kFrameLength / 2;
// Hertz per bin for input sampled at 44100 Hz: exactly 44100 / 32768 in single precision.
inline constexpr float kBinWidthHz = 1.3458252f;
// A tested bin must have a magnitude strictly above this, in the unscaled
// transform's units (a bin-centred sine of amplitude A gives 16384 * A).
inline constexpr float kMagnitudeThreshold = 15.0f;
// Single-precision value nearest pi; numerator of the twiddle-angle step.
inline constexpr float kPi = 3.1415927f;

}  // namespace analysis

// Plain record: no constructor does any work, so the global instance is
// zero-filled at process start (fundamentalFreq 0, every array +0.0).
class SampleAnalyzer {
public:
    // Count passed to the last InitBuffers, unchanged (also zero or negative).
    int32_t sampleCount;
    // Result of the last GetPeakVolume: largest |sample|, linear, full scale 1.0.
    float peakVolume;
    // Whole hertz; written only by GetFundamentalFreq, read by the display thread.
    std::atomic<int32_t> fundamentalFreq;
    // Real and imaginary parts: the loaded frame, then its spectrum (bins 0..32767).
    alignas(64) float realPart[analysis::kFrameLength];
    // Holds imagPart[i] a kilobyte off the first-level cache set of
    // realPart[i]: the transform reads both at once everywhere, and 128 KiB
    // apart they would compete for the same few lines (a fifth of its time,
    // measured). Never read or written.
    float cacheSpacing[256];
    alignas(64) float imagPart[analysis::kFrameLength];
    // A second copy of the loaded samples; the transform leaves it alone.
    alignas(64) float inputSamples[analysis::kFrameLength];

    // Loads `count` consecutive 32-bit float samples as bit copies and fills
    // the rest of the frame with +0.0. Precondition: count <= 32768 and
    // `samples` addresses that many floats. A count <= 0 loads nothing.
    void InitBuffers(const void* samples, int32_t count);

    // In-place, unscaled, forward 32768-point transform of realPart + j*imagPart.
    void FFTransform();

    // Largest absolute value among the first sampleCount input samples; also
    // stored in peakVolume. NaN never wins; a count <= 0 gives 0.0.
    float GetPeakVolume();

    // Searches the transformed spectrum and stores the estimate in
    // fundamentalFreq; leaves it unchanged when no bin passes the threshold.
    // Returns fundamentalFreq after the call.
    int32_t GetFundamentalFreq();
};

// The one analyzer of the process, shared by the analysis worker and the display loop.
extern SampleAnalyzer sampleAnalyzer;
