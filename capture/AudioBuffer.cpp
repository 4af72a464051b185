#include "capture/AudioBuffer.h"

#include <algorithm>

VLAudioBuffer::VLAudioBuffer()
    : writeOkay(false), captureSamples(std::make_unique<float[]>(capture::kStoreSamples)), capturedCount(0) {
    // statusLock and the gate are created by their member initialisers;
    // the gate starts closed, as the constructing thread leaves it.
    // The store, zeroed, also by its initialiser (in declaration order,
    // after the gate).
    // Writing is allowed from the start: the first blocks fill the store.
    writeOkay.store(true, std::memory_order_release);
    // The count starts at zero (the store is already zeroed).
    ReInit();
}

void VLAudioBuffer::ReInit() {
    std::fill_n(captureSamples.get(), capture::kStoreSamples, 0.0f);
    capturedCount = 0;
}

void VLAudioBuffer::SetWriteOkay() {
    std::lock_guard<std::mutex> lock(statusLock);
    // The permission is set before the gate closes. In between the audio
    // thread may append; a block that no longer fits would wait in
    // FL_SET_READ_OKAY for statusLock until the gate is closed, so the gate
    // is opened only after it has been closed.
    writeOkay.store(true, std::memory_order_release);
    gate.close();
}

void VLAudioBuffer::Synchronize() { gate.pass(); }

void VLAudioBuffer::FL_SET_READ_OKAY() {
    std::lock_guard<std::mutex> lock(statusLock);
    writeOkay.store(false, std::memory_order_release);
    gate.open();
}

namespace capture {

BlockOutcome captureBlock(VLAudioBuffer& buffer, const float* samples, uint32_t frames) noexcept {
    if (!buffer.WriteStatus()) {
        return BlockOutcome::Dropped;
    }
    // Whole-number comparison without wrap-around, also for huge blocks.
    const int64_t count = buffer.capturedCount;
    if (count + static_cast<int64_t>(frames) <= kStoreSamples) {
        std::copy_n(samples, frames, buffer.AudioBuffer() + count);
        buffer.capturedCount = static_cast<int32_t>(count + static_cast<int64_t>(frames));
        return BlockOutcome::Appended;
    }
    buffer.FL_SET_READ_OKAY();
    return BlockOutcome::HandedOff;
}

}  // namespace capture
