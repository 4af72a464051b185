/*
 * Loads a whole WAV file into interleaved floats, then reduces them to one channel at the tuner's
 * rate. readWav walks the chunks, checks the format fields and only then has decode convert each
 * sample. toTunerInput mixes or picks the channel first, so the resampler handles a single
 * channel. It divides by the rate and channel count, and relies on the limits readWav puts on
 * both.
 */
#include "bench/accuracy/Wav.h"

#include <speex/speex_resampler.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <iterator>

namespace accuracy {

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
constexpr int kServerResamplerQuality = 1;

// Assembling the value byte by byte gives the same result on any host byte order and needs no
// alignment. The casts keep a high top byte from being shifted into the sign of an int.
uint32_t le32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8U | static_cast<uint32_t>(p[2]) << 16U |
           static_cast<uint32_t>(p[3]) << 24U;
}
uint16_t le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8U); }

// Expects bits / 8 readable bytes at p and a size that readWav has accepted; the fall-through
// cases for 64-bit float and 32-bit integer depend on that.
float decode(const unsigned char* p, int32_t bits, bool isFloat) {
    if (isFloat) {
        if (bits == 32) {
            const uint32_t raw = le32(p);
            float f = 0.0f;
            std::memcpy(&f, &raw, sizeof f);
            return f;
        }
        const uint64_t raw = static_cast<uint64_t>(le32(p)) | static_cast<uint64_t>(le32(p + 4)) << 32U;
        double d = 0.0;
        std::memcpy(&d, &raw, sizeof d);
        return static_cast<float>(d);
    }
    switch (bits) {
        case 8:
            // 8-bit samples are unsigned with silence at 128: 0 becomes -1.0 and 255 becomes
            // 127/128.
            return static_cast<float>(static_cast<int32_t>(p[0]) - 128) / 128.0f;
        case 16:
            return static_cast<float>(static_cast<int16_t>(le16(p))) / 32768.0f;
        case 24: {
            // The three bytes go into the top of the word so that their highest bit becomes the
            // sign. FF FF FF becomes 0xFFFFFF00, which is -256, and the division by 2^31 gives
            // -1/8388608.
            const auto u = static_cast<uint32_t>(p[0]) << 8U | static_cast<uint32_t>(p[1]) << 16U |
                           static_cast<uint32_t>(p[2]) << 24U;
            return static_cast<float>(static_cast<double>(static_cast<int32_t>(u)) / 2147483648.0);
        }
        default:
            return static_cast<float>(static_cast<double>(static_cast<int32_t>(le32(p))) / 2147483648.0);
    }
}

}  // namespace

bool readWav(const std::string& path, WavAudio& out, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot open the file";
        return false;
    }
    // The data pointer set below points into this vector, so it must live until the samples are
    // decoded.
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        error = "not a WAV file (no RIFF/WAVE header)";
        return false;
    }
    bool haveFormat = false;
    uint16_t tag = 0;
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint16_t blockAlign = 0;
    uint16_t bits = 0;
    const unsigned char* data = nullptr;
    std::size_t dataSize = 0;
    std::size_t pos = 12;
    // A chunk header needs eight bytes. This condition also keeps body within the file, so the
    // subtraction for available cannot wrap.
    while (pos + 8 <= bytes.size()) {
        const unsigned char* chunk = bytes.data() + pos;
        const std::size_t size = le32(chunk + 4);
        const std::size_t body = pos + 8;
        const std::size_t available = std::min(size, bytes.size() - body);
        // A format chunk with fewer than 16 bytes is passed over like an unknown chunk, since the
        // fields read here end at byte 16.
        if (std::memcmp(chunk, "fmt ", 4) == 0 && available >= 16) {
            tag = le16(chunk + 8);
            channels = le16(chunk + 10);
            rate = le32(chunk + 12);
            blockAlign = le16(chunk + 20);
            bits = le16(chunk + 22);
            // The sub-format begins at byte 24 of the chunk body, so reading its tag takes 26
            // bytes. A shorter chunk gets tag 0, which the encoding check refuses.
            if (tag == kFormatExtensible) {
                // The sub-format GUID starts with the plain format tag.
                tag = available >= 26 ? le16(chunk + 8 + 24) : 0;
            }
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            data = chunk + 8;
            dataSize = available;  // a truncated file keeps what it has
            // The search ends at the first data chunk, so the format chunk has to come before it.
            break;
        }
        // Chunks are padded to an even length and the size field leaves the pad byte out: a body
        // of 5 bytes at 20 puts the next header at 26.
        pos = body + size + (size & 1U);
    }
    if (!haveFormat) {
        error = "no format chunk";
        return false;
    }
    if (data == nullptr) {
        error = "no data chunk";
        return false;
    }
    const bool isFloat = tag == kFormatFloat;
    if (tag != kFormatPcm && !isFloat) {
        error = "unsupported encoding (format tag " + std::to_string(tag) +
                "): convert it to integer PCM or float first, e.g. with sox";
        return false;
    }
    const bool bitsOk = isFloat ? (bits == 32 || bits == 64) : (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    if (!bitsOk) {
        error = "unsupported sample size: " + std::to_string(bits) + (isFloat ? "-bit float" : "-bit integer") +
                " (supported: 8, 16, 24, 32-bit integer; 32, 64-bit float)";
        return false;
    }
    if (channels < 1 || channels > 8) {
        error = "unsupported channel count " + std::to_string(channels) + " (supported: 1 to 8)";
        return false;
    }
    // The lower limit also rules out a zero rate, by which toTunerInput would divide.
    if (rate < 8000 || rate > 384000) {
        error = "unsupported sample rate " + std::to_string(rate) + " Hz (supported: 8000 to 384000 Hz)";
        return false;
    }
    const std::size_t bytesPerSample = bits / 8U;
    // Samples must be packed without padding: 24-bit stereo needs a block of 3 * 2 = 6 bytes.
    // Since bits and channels are already checked, a match also means the block size is not zero
    // for the division below.
    if (blockAlign != bytesPerSample * channels) {
        error = "inconsistent format chunk (block size " + std::to_string(blockAlign) + ")";
        return false;
    }
    // An incomplete last frame is dropped: 1003 bytes in blocks of 4 give 250 frames. The output
    // is written only from here on, so a refused file leaves it untouched.
    const std::size_t frames = dataSize / blockAlign;
    out.rate = static_cast<int32_t>(rate);
    out.channels = channels;
    out.bitsPerSample = bits;
    out.isFloat = isFloat;
    out.samples.resize(frames * channels);
    for (std::size_t i = 0; i < out.samples.size(); ++i) {
        out.samples[i] = decode(data + i * bytesPerSample, bits, isFloat);
    }
    return true;
}

std::vector<float> toTunerInput(const WavAudio& audio, Downmix downmix) {
    const std::size_t frames = audio.frames();
    const auto channels = static_cast<std::size_t>(audio.channels);
    std::vector<float> mono(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const float* frame = audio.samples.data() + i * channels;
        if (downmix == Downmix::FirstChannel) {
            mono[i] = frame[0];
        } else {
            float sum = 0.0f;
            for (std::size_t c = 0; c < channels; ++c) {
                sum += frame[c];
            }
            mono[i] = sum / static_cast<float>(channels);
        }
    }
    // At the tuner's own rate the samples pass through unfiltered, and an empty recording never
    // reaches the resampler.
    if (audio.rate == kTunerRate || frames == 0) {
        return mono;
    }

    int err = 0;
    SpeexResamplerState* resampler = speex_resampler_init(
        1, static_cast<spx_uint32_t>(audio.rate), static_cast<spx_uint32_t>(kTunerRate), kServerResamplerQuality, &err);
    // The length is rounded down: 1000 frames at 48000 Hz give 918. The 64-bit product keeps long
    // recordings from overflowing.
    const auto wanted =
        static_cast<std::size_t>(static_cast<uint64_t>(frames) * kTunerRate / static_cast<uint64_t>(audio.rate));
    std::vector<float> result;
    result.reserve(wanted + 64);
    std::array<float, 4096> chunk{};
    // The input followed by enough silence to push the filter's tail out.
    const std::size_t tail = static_cast<std::size_t>(speex_resampler_get_input_latency(resampler)) + 1;
    std::vector<float> padded(mono);
    padded.resize(frames + tail, 0.0f);
    std::size_t in = 0;
    while (in < padded.size() && result.size() < wanted) {
        auto inLen = static_cast<spx_uint32_t>(std::min<std::size_t>(padded.size() - in, 4096));
        auto outLen = static_cast<spx_uint32_t>(chunk.size());
        // Both lengths go in as limits and come back as the counts consumed and produced. From
        // 8000 Hz, 4096 inputs would make about 22579 outputs, more than chunk holds, so only part
        // is taken and in must advance by the returned count.
        speex_resampler_process_float(resampler, 0, padded.data() + in, &inLen, chunk.data(), &outLen);
        in += inLen;
        result.insert(result.end(), chunk.begin(), chunk.begin() + outLen);
        // Without any progress the loop would never end.
        if (inLen == 0 && outLen == 0) {
            break;
        }
    }
    speex_resampler_destroy(resampler);
    // The last block can run past the wanted length because of the added silence. Taking the
    // smaller size only cuts and never fills up with zeros.
    result.resize(std::min(result.size(), wanted));
    return result;
}

}  // namespace accuracy
