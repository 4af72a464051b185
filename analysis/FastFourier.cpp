#include "analysis/FastFourier.h"

#include <cmath>
#include <cstring>

#include "edition/Edition.h"

using analysis::kFrameLength;

SampleAnalyzer sampleAnalyzer;

void SampleAnalyzer::InitBuffers(const void* samples, int32_t count) {
    sampleCount = count;
    const auto* src = static_cast<const unsigned char*>(samples);
    int32_t i = 0;
    // Bit copies: signed zeros and NaN payloads reach both arrays unchanged.
    for (; i < sampleCount; ++i) {
        std::memcpy(&realPart[i], src + static_cast<std::size_t>(i) * sizeof(float), sizeof(float));
        std::memcpy(&inputSamples[i], &realPart[i], sizeof(float));
        imagPart[i] = 0.0f;
    }
    for (; i < kFrameLength; ++i) {
        realPart[i] = 0.0f;
        imagPart[i] = 0.0f;
        inputSamples[i] = 0.0f;
    }
}

float SampleAnalyzer::GetPeakVolume() {
    peakVolume = 0.0f;
    for (int32_t i = 0; i < sampleCount; ++i) {
        const float level = std::fabs(inputSamples[i]);
        if (level > peakVolume) {
            peakVolume = level;
        }
    }
    return peakVolume;
}

void SampleAnalyzer::FFTransform() {
    // 1. Number of stages: log2 of 32768.0 in double precision, truncated.
    const auto stages = static_cast<int32_t>(std::log2(static_cast<double>(kFrameLength)));

    // 2. Bit-reversal permutation with a one-based partner counter j. Each
    //    pair is exchanged once, when i is the smaller index.
    int32_t j = 1;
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

    // 3. Butterfly stages. The twiddle angle is accumulated in single
    //    precision, one addition per twiddle index, and never recomputed as
    //    g * pi / h: the rounding error that builds up along a stage is part
    //    of the result.
    int32_t h = 1;
    for (int32_t stage = 0; stage < stages; ++stage) {
        float angle = 0.0f;
        const int32_t groupLength = 2 * h;
        for (int32_t g = 0; g < h; ++g) {
            float c;
            float s;
            if constexpr (edition::kSinglePrecisionTwiddles) {
                c = std::cos(angle);   // float overload: cosf
                s = -std::sin(angle);  // float overload: sinf
            } else {
                c = static_cast<float>(std::cos(static_cast<double>(angle)));
                s = -static_cast<float>(std::sin(static_cast<double>(angle)));
            }
            angle = angle + analysis::kPi / static_cast<float>(h);
            for (int32_t i = g; i < kFrameLength; i += groupLength) {
                const int32_t i1 = i + h;
                const float t1 = realPart[i1] * c - imagPart[i1] * s;
                const float t2 = imagPart[i1] * c + realPart[i1] * s;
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

// Bin magnitude: both parts widened to double; squares, sum and root in double.
inline double binMagnitude(const SampleAnalyzer& a, int32_t bin) {
    const auto re = static_cast<double>(a.realPart[bin]);
    const auto im = static_cast<double>(a.imagPart[bin]);
    return std::sqrt(re * re + im * im);
}

}  // namespace

int32_t SampleAnalyzer::GetFundamentalFreq() {
    // 1-2. Strongest bin of the lower half. The running best is kept in
    //      single precision and widened for each comparison, so of equal
    //      magnitudes the lowest bin wins and a NaN never wins.
    float best = 0.0f;
    int32_t k = 0;
    for (int32_t b = 0; b < analysis::kSearchBins; ++b) {
        const double m = binMagnitude(*this, b);
        if (m > static_cast<double>(best)) {
            best = static_cast<float>(m);
            k = b;
        }
    }

    // 3. The strongest bin and the bins where its fundamental would lie if it
    //    were the 2nd, 3rd or 4th harmonic.
    const auto m1 = static_cast<float>(binMagnitude(*this, k));
    const auto m2 = static_cast<float>(binMagnitude(*this, k / 2));
    const auto m3 = static_cast<float>(binMagnitude(*this, k / 3));
    const auto m4 = static_cast<float>(binMagnitude(*this, k / 4));

    // 4. Frequency of the strongest bin.
    const float hz = static_cast<float>(k) * analysis::kBinWidthHz;

    // 5. Every test is made; the last one that passes decides. The divided
    //    frequency is always the strongest bin's, divided by d, and the
    //    conversion truncates toward zero. Nothing passing keeps the old value.
    //    The value is worked out first and stored once, so the display never
    //    sees an intermediate estimate.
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
    // 6.
    return fundamentalFreq.load(std::memory_order_relaxed);
}
