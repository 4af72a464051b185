// Plays prepared tuner input through the program's own capture hand-off,
// analysis cycle and display tick, on one thread and on the audio clock, and
// records what the tuner shows after every store.
//
// The timing is the program's: the audio arrives in 4096-frame blocks;
// eight of them fill the 32768-sample store; the ninth finds no room, hands
// the store off and is dropped; the analysis runs before the next block
// arrives (it takes a few milliseconds, a block lasts 93 ms), so exactly one
// block is lost per store. The display ticks every 20 ms of audio time
// (882 frames), and a tick that falls while a block is arriving sees the
// estimate of the stores handed off before that block.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace accuracy {

inline constexpr uint32_t kBlockFrames = 4096;
inline constexpr int64_t kTickFrames = 882;

struct StoreReading {
    int32_t index = 0;
    int64_t firstFrame = 0;  // of the 44100 Hz input, where the store's first block starts
    float peak = 0.0f;       // largest |sample| of the store, full scale 1.0
    // The analysis's estimate; none when nothing passed its threshold (the
    // program then keeps showing the previous estimate).
    std::optional<int32_t> fundamental;
    std::string window;  // the string whose match window holds the estimate; "" none
    // What the window shows at the first display tick after the store:
    std::string light;      // "flat", "in tune", "sharp", or "" while none is lit
    std::string shownNote;  // the note button's title, "" before any
    int32_t target = 50;    // the needle's target: 50 in tune, one unit a cent
    // ... and where the needle has got to by the last tick before the next store.
    int32_t needle = 50;
    // The reference estimator on the same store; none when it found no pitch.
    std::optional<double> referenceHz;
};

// `input`: mono, 44100 Hz, full scale +-1.0. The file's last partial block
// is padded with silence, and one silent block follows the file (the
// program goes on listening), so a file of at least 8 blocks (0.74 s) gives
// a store. Starts from the program's start-up state: estimate 0, needle 50.
// Not thread-safe: it drives the process's one analyzer.
std::vector<StoreReading> measure(const std::vector<float>& input, bool withReference);

// The string whose match window (the display's own, both ends included)
// holds `hz`, or "" for none.
std::string windowOf(double hz);

// The reference estimator: the YIN-FFT method of aubio over the store,
// 4096-sample frames every 512 samples (only frames wholly inside the
// store), the median of the frames where it reports a pitch. None if it
// reports none (aubio's own silence gate, -90 dB, holds every frame).
std::optional<double> referencePitch(const float* samples, int32_t count);

}  // namespace accuracy
