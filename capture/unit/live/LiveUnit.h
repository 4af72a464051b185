// The live unit's insides, shared by the unit calls (LiveUnit.cpp) and the
// backends that carry its stream: the native sound-server client (pulse/)
// and the RtAudio fallback (rtaudio/).
//
// A backend opens, starts and stops one input stream and keeps it going when
// the server goes away; the unit calls above it do everything the caller
// sees, by the rules of capture/unit/UnitRules.h. A backend's audio thread
// hands each block to deliverBlock, which runs the input callback; inside it
// AudioUnitRender copies from that block.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "capture/unit/AudioUnit.h"
#include "capture/unit/UnitRules.h"

namespace live_unit {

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

// What a stream carries, fixed when it is opened.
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

class InputBackend {
public:
    virtual ~InputBackend() = default;
    // Opens, without starting, a stream on `device` at 44100 Hz, asking for
    // kRequestedFrames per block. Set-up thread.
    virtual OSStatus open(AudioDeviceID device, StreamShape* shape) = 0;
    // Starts the callbacks (the first may come before this returns); from
    // then on the backend keeps a stream going, reconnecting after a loss.
    virtual OSStatus start() = 0;
    // Ends the callbacks: when it returns none runs, and none will until the
    // next start.
    virtual OSStatus stop() = 0;
    // For diagnostics: "pulse", or "rtaudio/<api>".
    virtual std::string name() const = 0;
};

}  // namespace live_unit

struct OpaqueAudioUnit {
    // Set-up thread.
    audio_unit::SetupState setup;
    std::unique_ptr<live_unit::InputBackend> backend;
    AudioDeviceID device = 0;
    live_unit::StreamShape shape;
    bool running = false;

    // Audio thread, during one callback.
    const live_unit::BlockView* block = nullptr;
    bool inCallback = false;
    double sampleTime = 0.0;

    // Stopping: a callback marks itself busy before it looks at stopRequested,
    // and the stopping thread sets stopRequested before it waits for busy to
    // clear; so either the callback sees the request or the stop sees it busy.
    std::atomic<bool> busy{false};
    std::atomic<bool> stopRequested{false};
};

namespace live_unit {

// Runs the unit's input callback on one block, unless a stop is under way.
// Returns the block's own status (noErr when it rendered, or when no
// callback ran). Audio thread; allocates nothing, takes no lock.
OSStatus deliverBlock(OpaqueAudioUnit* unit, const BlockView& block) noexcept;

// Starts a backend's supervisor, the thread that brings a lost stream back,
// detached and named "fl-audio-watch". False when no thread could be had:
// the backend still records, it only cannot come back after a loss, and its
// next start tries again. Set-up thread.
bool startSupervisorThread(std::function<void()> supervise) noexcept;

}  // namespace live_unit
