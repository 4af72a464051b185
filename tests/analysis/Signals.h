// Generated test signals and helpers shared by the analysis tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "analysis/FastFourier.h"

namespace testsig {

inline constexpr int32_t N = analysis::kFrameLength;
inline constexpr double kTwoPi = 6.283185307179586476925286766559;

// A zero-filled analyzer of its own, so tests never share state through the global.
inline std::unique_ptr<SampleAnalyzer> freshAnalyzer() { return std::make_unique<SampleAnalyzer>(); }

// amplitude * sin(2 pi f n / rate), n = 0 .. count-1, each value rounded to single.
inline std::vector<float> sine(double amplitude, double hz, int32_t count = N, double rate = 44100.0) {
    std::vector<float> v(static_cast<std::size_t>(count));
    for (int32_t n = 0; n < count; ++n) {
        v[static_cast<std::size_t>(n)] = static_cast<float>(amplitude * std::sin(kTwoPi * hz * n / rate));
    }
    return v;
}

inline uint32_t bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

inline float fromBits(uint32_t u) {
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

}  // namespace testsig
