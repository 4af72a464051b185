// Cuts a stream that arrives in fragments of any size into blocks of one
// fixed size, for a backend whose library does not deliver whole blocks
// (the sound server's protocol sends whatever it has).
//
// Samples are interleaved frames of the stream's channels. A fragment may
// straddle blocks, end inside a frame or be a hole (samples the server
// lost: heard as silence, so the time they stood for is kept). The first
// frames of a stream that are exact silence are dropped, up to
// kLeadingSilenceFrames: a graph-based server (PipeWire) hands a new
// recorder one cycle of zeros before its stream is linked to the source
// (2048 frames at 44.1 kHz), and a store that starts with them can read a
// tone an octave or a third off. A real input is never exactly zero for
// long; a muted one loses only these first frames.
//
// Threads: configure on the set-up thread (it allocates); restart and
// append on the audio thread, one at a time (they allocate nothing and take
// no lock).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "capture/unit/live/Block.h"

namespace live_backend {

class BlockGatherer {
public:
    // Takes each full block; it lasts only for the call.
    using Deliver = void (*)(void* context, const BlockView& block);

    static constexpr uint32_t kLeadingSilenceFrames = 8192;

    // Blocks of `frames` frames of `channels` channels; nothing gathered.
    void configure(uint32_t channels, uint32_t frames);

    // A new stream begins: what was gathered is dropped, and leading
    // silence is dropped again.
    void restart() noexcept;

    // Appends `count` samples (null: a hole of `count` samples) and hands
    // each block that fills to `deliver`, at once.
    void append(const float* samples, std::size_t count, Deliver deliver, void* context) noexcept;

    // The block being gathered, whole (its unfilled part holds older
    // samples), with `status`: what a failed render is handed.
    BlockView current(OSStatus status) const noexcept;

    uint32_t channels() const noexcept { return channels_; }
    uint32_t frames() const noexcept { return frames_; }

private:
    // Drops leading silence from the front of a fragment; returns how many
    // of its `count` samples were dropped (all of them while it is silence).
    std::size_t skipLeadingSilence(const float* samples, std::size_t count) noexcept;

    std::vector<float> block_;
    uint32_t channels_ = 0;
    uint32_t frames_ = 0;
    std::size_t filled_ = 0;          // samples of block_ gathered so far
    std::size_t silenceSkipped_ = 0;  // leading zero samples dropped since the restart
    bool heard_ = false;              // past the leading silence
};

}  // namespace live_backend
