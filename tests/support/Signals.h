// Test signals shared by the tests of every layer: sines, constants, the
// frame-numbering ramp and checks against it, and the bits of a float.
//
// Sines are computed in double precision and each value rounded to single;
// build the tests that compare them bit for bit with the strict rounding
// (fretlume_strict_float), like the analysis.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace testsig {

inline constexpr double kTwoPi = 6.283185307179586476925286766559;

// amplitude * sin(2 pi f n / rate + phase), n = 0 .. count-1, each value
// rounded to single.
inline std::vector<float> sine(double amplitude, double hz, int32_t count, double rate = 44100.0, double phase = 0.0) {
    std::vector<float> v(static_cast<std::size_t>(count));
    for (int32_t n = 0; n < count; ++n) {
        v[static_cast<std::size_t>(n)] = static_cast<float>(amplitude * std::sin(kTwoPi * hz * n / rate + phase));
    }
    return v;
}

// `count` samples of `value`.
inline std::vector<float> constant(float value, int32_t count) {
    return std::vector<float>(static_cast<std::size_t>(count), value);
}

// A signal whose every sample names its frame. Channel 0 counts frames
// (exact in float up to 2^23, then wraps); channel 1 is negative, so a sample
// from the wrong channel cannot pass for channel 0.
inline constexpr uint32_t kRampMask = (1u << 23) - 1;
inline float ramp(uint64_t frame, uint32_t channel) {
    const auto value = static_cast<float>(static_cast<uint32_t>(frame) & kRampMask);
    return channel == 0 ? value : -1.0f - value;
}

// The first index in [from, to) whose sample is not `first + (index - from)`
// (channel 0 of the ramp), or `to` when all are.
inline int32_t firstRampMismatch(const float* samples, int32_t from, int32_t to, uint64_t first) {
    for (int32_t i = from; i < to; ++i) {
        if (samples[i] != ramp(first + static_cast<uint64_t>(i - from), 0)) {
            return i;
        }
    }
    return to;
}

// The first index in [from, to) whose sample is not zero, or `to`.
inline int32_t firstNonZero(const float* samples, int32_t from, int32_t to) {
    for (int32_t i = from; i < to; ++i) {
        if (samples[i] != 0.0f) {
            return i;
        }
    }
    return to;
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
