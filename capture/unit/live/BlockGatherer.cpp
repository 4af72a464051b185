#include "capture/unit/live/BlockGatherer.h"

#include <algorithm>
#include <cstring>

namespace live_backend {

void BlockGatherer::configure(uint32_t channels, uint32_t frames) {
    channels_ = channels;
    frames_ = frames;
    block_.assign(std::size_t{channels} * frames, 0.0f);
    restart();
}

void BlockGatherer::restart() noexcept {
    filled_ = 0;
    silenceSkipped_ = 0;
    heard_ = false;
}

std::size_t BlockGatherer::skipLeadingSilence(const float* samples, std::size_t count) noexcept {
    const std::size_t limit = std::size_t{kLeadingSilenceFrames} * channels_;
    std::size_t i = 0;
    while (i < count && silenceSkipped_ + i < limit && (samples == nullptr || samples[i] == 0.0f)) {
        ++i;
    }
    if (i == count && silenceSkipped_ + i < limit) {
        silenceSkipped_ += i;
        return count;  // silence all through: keep dropping
    }
    // Sound (or the limit) from sample i on. The stream starts at the frame
    // that holds it; that frame's earlier samples were zeros, dropped here or
    // in an earlier fragment, and are put back as zeros.
    const std::size_t at = silenceSkipped_ + i;
    const std::size_t intoFrame = at % channels_;
    std::fill_n(block_.begin(), intoFrame, 0.0f);
    filled_ = intoFrame;
    heard_ = true;
    return i;
}

void BlockGatherer::append(const float* samples, std::size_t count, Deliver deliver, void* context) noexcept {
    if (block_.empty()) {
        return;
    }
    if (!heard_) {
        const std::size_t skipped = skipLeadingSilence(samples, count);
        count -= skipped;
        if (samples != nullptr) {
            samples += skipped;
        }
    }
    while (count > 0) {
        const std::size_t take = std::min(count, block_.size() - filled_);
        if (samples != nullptr) {
            std::memcpy(block_.data() + filled_, samples, take * sizeof(float));
            samples += take;
        } else {
            std::memset(block_.data() + filled_, 0, take * sizeof(float));  // a hole: silence
        }
        filled_ += take;
        count -= take;
        if (filled_ == block_.size()) {
            filled_ = 0;
            deliver(context, current(noErr));
        }
    }
}

BlockView BlockGatherer::current(OSStatus status) const noexcept {
    BlockView block;
    block.samples = block_.data();
    block.frames = frames_;
    block.channels = channels_;
    block.channelStride = 1;
    block.frameStride = channels_;
    block.status = status;
    return block;
}

}  // namespace live_backend
