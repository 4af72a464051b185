// A test signal whose every sample names its frame, and checks against it.
#pragma once

#include <cstdint>

namespace testramp {

// Channel 0 counts frames (exact in float up to 2^23, then wraps); channel 1
// is negative, so a sample from the wrong channel cannot pass for channel 0.
constexpr uint32_t kRampMask = (1u << 23) - 1;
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

}  // namespace testramp
