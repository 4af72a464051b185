/*
 * Copies one block of samples into an analyzer, transforms it in place with a radix-2 FFT and
 * picks a fundamental from the magnitudes of the resulting bins. InitBuffers has to run first,
 * then FFTransform, then GetFundamentalFreq, since each works on what the one before left in
 * realPart and imagPart. The peak search reads inputSamples instead, which the transform leaves
 * alone, so it can run on either side of it.
 */
#include "analysis/reference/LiteralReference.h"

#include <cmath>
#include <cstring>

#include "analysis/Twiddle.h"

#if defined(__FAST_MATH__)
#error "the reference must round every single-precision operation on its own"
#endif

using analysis::kFrameLength;

namespace literal {

void InitBuffers(SampleAnalyzer& a, const void* samples, int32_t count) {
    a.sampleCount = count;
    const auto* src = static_cast<const unsigned char*>(samples);
    int32_t i = 0;
    for (; i < a.sampleCount; ++i) {
        // Copied as bytes, so the source needs no float alignment.
        std::memcpy(&a.realPart[i], src + static_cast<std::size_t>(i) * sizeof(float), sizeof(float));
        std::memcpy(&a.inputSamples[i], &a.realPart[i], sizeof(float));
        a.imagPart[i] = 0.0f;
    }
    // A short block is padded with silence, so nothing of an earlier frame reaches the transform.
    for (; i < kFrameLength; ++i) {
        a.realPart[i] = 0.0f;
        a.imagPart[i] = 0.0f;
        a.inputSamples[i] = 0.0f;
    }
}

float GetPeakVolume(SampleAnalyzer& a) {
    a.peakVolume = 0.0f;
    for (int32_t i = 0; i < a.sampleCount; ++i) {
        const float level = std::fabs(a.inputSamples[i]);
        if (level > a.peakVolume) {
            a.peakVolume = level;
        }
    }
    return a.peakVolume;
}

void FFTransform(SampleAnalyzer& a) {
    float* realPart = a.realPart;
    float* imagPart = a.imagPart;
    const auto stages = static_cast<int32_t>(std::log2(static_cast<double>(kFrameLength)));

    int32_t j = 1;
    // j is the bit-reversed index plus one. With a length of 8, i = 1 meets j = 5 and swaps
    // elements 1 and 4; at i = 4 the test fails, so the pair is not swapped back. The loop must
    // stop at length - 2: one more pass would halve k to 0 and never leave the while.
    for (int32_t i = 0; i <= kFrameLength - 2; ++i) {
        if (j - 1 > i) {
            const float re = realPart[i];
            const float im = imagPart[i];
            realPart[i] = realPart[j - 1];
            imagPart[i] = imagPart[j - 1];
            realPart[j - 1] = re;
            imagPart[j - 1] = im;
        }
        int32_t k = kFrameLength / 2;
        while (k < j) {
            j -= k;
            k /= 2;
        }
        j += k;
    }

    int32_t h = 1;
    for (int32_t stage = 0; stage < stages; ++stage) {
        float angle = 0.0f;
        const int32_t groupLength = 2 * h;
        for (int32_t g = 0; g < h; ++g) {
            const analysis::Twiddle twiddle = analysis::twiddleAt(angle);
            const float c = twiddle.cosine;
            const float s = twiddle.sine;
            angle = analysis::nextTwiddleAngle(angle, h);
            for (int32_t i = g; i < kFrameLength; i += groupLength) {
                const int32_t i1 = i + h;
                const float t1 = realPart[i1] * c - imagPart[i1] * s;
                const float t2 = imagPart[i1] * c + realPart[i1] * s;
                // The lower element is written first because it needs the old value of the upper
                // one.
                realPart[i1] = realPart[i] - t1;
                realPart[i] = realPart[i] + t1;
                imagPart[i1] = imagPart[i] - t2;
                imagPart[i] = imagPart[i] + t2;
            }
        }
        h = groupLength;
    }
}

namespace {

double binMagnitude(const SampleAnalyzer& a, int32_t bin) {
    const auto re = static_cast<double>(a.realPart[bin]);
    const auto im = static_cast<double>(a.imagPart[bin]);
    return std::sqrt(re * re + im * im);
}

}  // namespace

int32_t StrongestBin(const SampleAnalyzer& a) {
    float best = 0.0f;
    int32_t k = 0;
    for (int32_t b = 0; b < analysis::kSearchBins; ++b) {
        const double m = binMagnitude(a, b);
        // The best is kept rounded to float but compared in double, so a later bin can win by less
        // than a float step. Silence leaves bin 0.
        if (m > static_cast<double>(best)) {
            best = static_cast<float>(m);
            k = b;
        }
    }
    return k;
}

int32_t GetFundamentalFreq(SampleAnalyzer& a) {
    const int32_t k = StrongestBin(a);
    const auto m1 = static_cast<float>(binMagnitude(a, k));
    const auto m2 = static_cast<float>(binMagnitude(a, k / 2));
    const auto m3 = static_cast<float>(binMagnitude(a, k / 3));
    const auto m4 = static_cast<float>(binMagnitude(a, k / 4));
    const float hz = static_cast<float>(k) * analysis::kBinWidthHz;
    // The tests run in order and the last to pass wins, so the lowest passing subharmonic is kept.
    // For k = 7 the half test reads bin 3 but stores 3.5 bin widths. If none passes, the previous
    // frequency stays and is returned.
    if (m1 > analysis::kMagnitudeThreshold)
        a.fundamentalFreq.store(static_cast<int32_t>(hz), std::memory_order_relaxed);
    if (m2 > analysis::kMagnitudeThreshold)
        a.fundamentalFreq.store(static_cast<int32_t>(hz / 2.0f), std::memory_order_relaxed);
    if (m3 > analysis::kMagnitudeThreshold)
        a.fundamentalFreq.store(static_cast<int32_t>(hz / 3.0f), std::memory_order_relaxed);
    if (m4 > analysis::kMagnitudeThreshold)
        a.fundamentalFreq.store(static_cast<int32_t>(hz / 4.0f), std::memory_order_relaxed);
    return a.fundamentalFreq.load(std::memory_order_relaxed);
}

}  // namespace literal
