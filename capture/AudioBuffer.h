// The capture buffer: the meeting point of the audio thread and the analysis worker.
//
// It owns one store of 32768 mono float samples and hands the whole store
// back and forth:
//   filling    (writeOkay true,  gate closed): only the audio thread touches
//              the store; each block that fits is appended.
//   handed off (writeOkay false, gate open):   the store belongs to the
//              worker; the audio thread drops every block.
// The hand-off moves no samples: the worker reads them where they were written.
//
// Locks: statusLock is always taken first and released last; the gate is
// opened and closed only while statusLock is held. The audio thread takes
// statusLock only inside SetReadOkay, once per filled store, and never waits
// on the gate.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "capture/Gate.h"
#include "edition/Edition.h"

namespace capture {
// Capacity of the store; equals the analyzer's frame length.
inline constexpr int32_t kStoreSamples = 32768;
}  // namespace capture

class VLAudioBuffer {
public:
    // Runs on the UI thread before the object is shared: empty store, writing
    // allowed, gate closed.
    VLAudioBuffer();
    VLAudioBuffer(const VLAudioBuffer&) = delete;
    VLAudioBuffer& operator=(const VLAudioBuffer&) = delete;

    // Zeroes the whole store (all 32768 samples) and the count. No lock.
    // Callers: the constructor, and the worker while writing is not allowed.
    void ReInit();

    // Worker's hand-back: writing allowed again, gate closed. Call only after
    // Synchronize in the same cycle; with the gate closed it would wait
    // forever while holding statusLock.
    void SetWriteOkay();

    // Worker's wait: passes the gate (waits until a full store is handed off).
    void Synchronize();

    // Audio thread's hand-off: writing no longer allowed, gate opened.
    void FL_SET_READ_OKAY();

    // The store itself, not a copy. No lock.
    float* AudioBuffer() { return captureSamples.get(); }

    // The write permission, read without statusLock (acquire).
    bool WriteStatus() const { return writeOkay.load(std::memory_order_acquire); }

    // Number of valid samples at the start of the store, 0 .. 32768. No lock.
    int32_t NumberofSamples() const { return capturedCount; }

    // Fields, in this order. Public so that the earlier edition's worker can
    // read the count and the store directly, as it always did.
    std::atomic<bool> writeOkay;
    std::mutex statusLock;
    capture::Gate gate;
    std::unique_ptr<float[]> captureSamples;
    int32_t capturedCount;
};

namespace capture {

// What the audio thread does with one rendered block (first channel only):
// drops it while writing is not allowed, appends it while it fits, and
// otherwise hands the store off and drops the block. Allocates nothing, never
// waits on the gate, and locks only inside the hand-off.
enum class BlockOutcome { Dropped, Appended, HandedOff };
BlockOutcome captureBlock(VLAudioBuffer& buffer, const float* samples, uint32_t frames) noexcept;

}  // namespace capture
