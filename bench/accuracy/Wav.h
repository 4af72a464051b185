// Reading a WAV file and turning it into what the tuner hears.
//
// The tuner records two channels of 32-bit floats at 44100 Hz from the sound
// server and analyses the first. A recording made at another rate reaches
// it resampled by the server with the speex resampler at quality 1, the
// server's default; a one-channel recording is heard as it is, and of more
// channels the first is heard. toTunerInput does the same conversion
// offline.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace accuracy {

inline constexpr int32_t kTunerRate = 44100;

struct WavAudio {
    int32_t rate = 0;
    int32_t channels = 0;
    int32_t bitsPerSample = 0;
    bool isFloat = false;
    // Interleaved frames, full scale +-1.0.
    std::vector<float> samples;

    std::size_t frames() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
};

// Reads a RIFF/WAVE file: integer PCM of 8, 16, 24 or 32 bits, or IEEE float
// of 32 or 64 bits (also in the extensible header), 1 to 8 channels, 8000 to
// 384000 Hz. On failure returns false and says why in `error`, in words a
// user can act on.
bool readWav(const std::string& path, WavAudio& out, std::string& error);

enum class Downmix {
    FirstChannel,  // what the tuner hears: the first channel
    Mean,          // the mean of all channels (what a one-channel stream of the source would get)
};

// The samples the tuner would receive: mono, 44100 Hz.
std::vector<float> toTunerInput(const WavAudio& audio, Downmix downmix);

}  // namespace accuracy
