// What a backend of the live unit carries: the shape of its stream and one
// block as its audio thread has it. Plain types, no library behind them.
#pragma once

#include <cstdint>

#include "capture/unit/AudioUnit.h"

namespace live_backend {

// Frames asked for per block: about 93 ms at 44100 Hz, eight blocks to a
// capture store. A tuner gains nothing from shorter blocks (an estimate
// needs a whole store, about 0.74 s), while each block costs a wake-up of the
// sound server's client threads: at 512 frames those threads took most of
// the program's CPU.
inline constexpr uint32_t kRequestedFrames = 4096;
// The largest block a stream may bring: a quarter of the capture store (and
// of the analysis frame), so that a store is always many blocks long. A
// library that grants more than this is refused like a device that cannot
// record; the request above is far below it.
inline constexpr uint32_t kMaxBlockFrames = 8192;
static_assert(kRequestedFrames > 0 && kRequestedFrames <= kMaxBlockFrames);

// What a stream carries, fixed when it is opened and kept for its life.
struct StreamShape {
    uint32_t channels = 0;  // 1 or 2
    uint32_t frames = 0;    // frames of every block, at most kMaxBlockFrames
    double rate = 0.0;
};

// One block as the audio thread has it: sample f of channel c is at
// samples[c * channelStride + f * frameStride]. A non-zero status makes the
// block's render fail with it.
struct BlockView {
    const float* samples = nullptr;
    uint32_t frames = 0;
    uint32_t channels = 0;
    uint32_t channelStride = 0;
    uint32_t frameStride = 1;
    OSStatus status = noErr;
};

}  // namespace live_backend
