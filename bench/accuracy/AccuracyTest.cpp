// The accuracy tool must report what the program itself would: a WAV file
// through the tool gives, store for store, the estimate the analysis gives
// for the same samples.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "analysis/FastFourier.h"
#include "bench/accuracy/Measure.h"
#include "bench/accuracy/Truth.h"
#include "bench/accuracy/Wav.h"

namespace fs = std::filesystem;

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Each phase comes straight from n and is not accumulated, so rounding does not build up over a
// long tone. Sample 0 is sin(0) = 0, and equal arguments give equal samples, so a test can make
// the same tone again to compare with.
std::vector<float> sine(double hz, double amplitude, int32_t rate, std::size_t frames) {
    std::vector<float> s(frames);
    for (std::size_t n = 0; n < frames; ++n) {
        s[n] = static_cast<float>(amplitude * std::sin(kTwoPi * hz * static_cast<double>(n) / rate));
    }
    return s;
}

// Appends the low `bytes` bytes of v, least significant first, as RIFF requires: put(out, 44100,
// 4) appends 44 AC 00 00 (hex). A negative sample cast to uint64_t keeps its two's complement
// bits, so its low 2, 3 or 4 bytes still hold the right value.
void put(std::string& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFFU);
}

// A WAV file with `mono` copied to every channel, in the given encoding.
struct WavFormat {
    uint16_t tag;  // 1 integer PCM, 3 float, others to be refused
    uint16_t bits;
    uint16_t channels;
    uint32_t rate;
};
std::string wavBytes(const WavFormat& format, const std::vector<float>& mono) {
    std::string data;
    for (float x : mono) {
        for (int c = 0; c < format.channels; ++c) {
            // Float samples are copied bit for bit; the store-for-store comparison relies on this
            // encoding losing nothing.
            if (format.tag == 3 && format.bits == 32) {
                uint32_t raw = 0;
                std::memcpy(&raw, &x, 4);
                put(data, raw, 4);
            } else {
                // Full scale is the largest positive value: 32767 at 16 bits, so 0.1 is stored as
                // 3277. Formats meant to be refused come this way too, cut to whole bytes: 12 bits
                // writes one byte a sample.
                const double scale = std::ldexp(1.0, format.bits - 1) - 1.0;
                put(data, static_cast<uint64_t>(static_cast<int64_t>(std::lround(x * scale))), format.bits / 8);
            }
        }
    }
    // Bytes per frame over all channels, 6 for 24-bit stereo.
    const uint32_t align = format.channels * format.bits / 8U;
    std::string f = "RIFF";
    // The RIFF size counts what follows this field: the 44 header bytes less the first 8, plus the
    // data.
    put(f, 36 + data.size(), 4);
    f += "WAVEfmt ";
    put(f, 16, 4);
    put(f, format.tag, 2);
    put(f, format.channels, 2);
    put(f, format.rate, 4);
    put(f, static_cast<uint64_t>(format.rate) * align, 4);
    put(f, align, 2);
    put(f, format.bits, 2);
    f += "data";
    put(f, data.size(), 4);
    return f + data;
}

// A folder of this process's own, removed when the process ends.
struct ScratchFolder {
    fs::path path = fs::temp_directory_path() / ("accuracy-test-" + std::to_string(::getpid()));
    ScratchFolder() { fs::create_directories(path); }
    // A copy's destructor would remove the folder while the other object still uses it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder() {
        // With an error_code, a failed removal is not thrown; an exception leaving a destructor
        // would end the process.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// The folder is made on the first call and lasts until static objects are destroyed at exit. The
// temporary stream closes at the end of its statement, so the bytes are written out before the
// path is returned. Using a name again replaces the file, as the loops below do for each case.
std::string writeFile(const std::string& name, const std::string& bytes) {
    static const ScratchFolder scratch;
    const fs::path p = scratch.path / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
}

// A failed read is recorded but does not stop the test; the caller then gets whatever readWav left
// in `audio`.
accuracy::WavAudio read(const std::string& path) {
    accuracy::WavAudio audio;
    std::string error;
    EXPECT_TRUE(accuracy::readWav(path, audio, error)) << error;
    return audio;
}

constexpr std::size_t kBlock = accuracy::kBlockFrames;
// Three stores' worth: each store is 8 blocks, then one block is dropped.
constexpr std::size_t kThreeStores = kBlock * 27;

}  // namespace

TEST(AccuracyTool, EachStoreReadsWhatTheAnalysisGivesForTheSameSamples) {
    // 82.41 Hz at 0.1 is a clean low E; at 0.3 the leakage below it passes
    // the threshold and the estimate is divided by four; 190 Hz is a flat G.
    const struct {
        double hz, amplitude;
        int32_t expected;
        const char* window;
    } cases[] = {{82.41, 0.1, 82, "E2"}, {82.41, 0.3, 20, ""}, {190.0, 0.1, 189, "G3"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hz);
        const std::vector<float> tone = sine(c.hz, c.amplitude, 44100, kThreeStores);
        const std::string path = writeFile("tone.wav", wavBytes({3, 32, 1, 44100}, tone));
        // measure has finished with the shared sampleAnalyzer when it returns, so the loop below
        // may drive it by hand; the readings keep their own values.
        const auto readings = accuracy::measure(accuracy::toTunerInput(read(path), accuracy::Downmix::Mean), false);
        ASSERT_EQ(readings.size(), 3U);
        for (const auto& r : readings) {
            // Nine blocks from one store to the next: they start at frames 0, 36864 and 73728.
            const std::size_t first = static_cast<std::size_t>(r.index) * kBlock * 9;
            EXPECT_EQ(r.firstFrame, static_cast<int64_t>(first));
            // The order matters: load the samples, transform them, then pick the estimate, which
            // is left in fundamentalFreq.
            sampleAnalyzer.InitBuffers(tone.data() + first, analysis::kFrameLength);
            sampleAnalyzer.FFTransform();
            sampleAnalyzer.GetFundamentalFreq();
            ASSERT_TRUE(r.fundamental.has_value());
            EXPECT_EQ(*r.fundamental, sampleAnalyzer.fundamentalFreq.load());
            if (r.index == 0) {  // later stores start at another phase of the tone
                EXPECT_EQ(*r.fundamental, c.expected);
                EXPECT_EQ(r.window, c.window);
            }
        }
    }
}

TEST(AccuracyTool, DisplayShowsTheNoteLightAndTargetOfEachStore) {
    // One store of a sharp low E, then silence: the silent store has no
    // estimate of its own and the window keeps showing the last one.
    std::vector<float> input = sine(84.2, 0.02, 44100, kBlock * 9);
    // Blocks 0 to 7 fill the first store and block 8 is dropped; blocks 9 to 16 are the silent
    // store, handed off by block 17.
    input.resize(kBlock * 18, 0.0f);
    const auto readings = accuracy::measure(input, false);
    ASSERT_EQ(readings.size(), 2U);
    // Comparing the optional with a number also fails when it is empty.
    EXPECT_EQ(readings[0].fundamental, 84);
    EXPECT_EQ(readings[0].light, "sharp");
    EXPECT_EQ(readings[0].shownNote, "E2");
    EXPECT_EQ(readings[0].target, 91);  // 50 + 41.72 cents above 82 Hz, truncated
    EXPECT_EQ(readings[0].needle, 91);  // 41 ticks within the store's 0.84 s
    EXPECT_FALSE(readings[1].fundamental.has_value());
    EXPECT_EQ(readings[1].window, "");
    EXPECT_EQ(readings[1].light, "sharp");
    EXPECT_EQ(readings[1].target, 91);
    // measure must have put the last estimate back after the silent store, and not left its marker
    // value in the analyzer.
    EXPECT_EQ(sampleAnalyzer.fundamentalFreq.load(), 84);
}

TEST(AccuracyTool, EveryEncodingReachesTheTunerAsTheSameTone) {
    const WavFormat formats[] = {{1, 16, 1, 44100}, {1, 24, 2, 44100}, {1, 32, 1, 44100},
                                 {3, 32, 2, 48000}, {1, 16, 2, 22050}, {1, 16, 1, 96000}};
    for (const WavFormat& format : formats) {
        SCOPED_TRACE(std::to_string(format.bits) + " bits, " + std::to_string(format.channels) + " ch, " +
                     std::to_string(format.rate) + " Hz");
        // The same duration at each rate, for example 55296 frames at 22050 Hz, so that the input
        // at 44100 Hz is kThreeStores long again, give or take rounding.
        const auto frames = static_cast<std::size_t>(kThreeStores * static_cast<double>(format.rate) / 44100.0);
        const std::string path =
            writeFile("enc.wav", wavBytes(format, sine(110.0, 0.1, static_cast<int32_t>(format.rate), frames)));
        const std::vector<float> input = accuracy::toTunerInput(read(path), accuracy::Downmix::Mean);
        EXPECT_NEAR(static_cast<double>(input.size()), static_cast<double>(kThreeStores), 2.0);
        // Only files already at 44100 Hz are compared sample by sample. Rounding to 16 bits moves
        // a value by at most 0.5 / 32767, about 0.000015, well within 1e-4. A step of 997 samples
        // is no multiple of the tone's period of about 401, so the checks fall at different
        // phases.
        if (format.rate == 44100) {
            const std::vector<float> tone = sine(110.0, 0.1, 44100, kThreeStores);
            for (std::size_t n = 0; n < input.size(); n += 997) ASSERT_NEAR(input[n], tone[n], 1e-4) << n;
        }
        for (const auto& r : accuracy::measure(input, false)) {
            EXPECT_EQ(r.window, "A2");
            EXPECT_NEAR(*r.fundamental, 110, 1);
        }
    }
}

TEST(AccuracyTool, RefusesWhatItCannotReadAndSaysWhy) {
    const std::vector<float> tone = sine(110.0, 0.1, 44100, 1000);
    // The last file is cut after 36 bytes, the 12 of the RIFF header and the 24 of the fmt chunk,
    // so it ends just before the data tag.
    const struct {
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"not a wav file at all", "no RIFF/WAVE header"},
        {wavBytes({7, 8, 1, 8000}, tone), "unsupported encoding"},
        {wavBytes({1, 12, 1, 44100}, tone), "unsupported sample size"},
        {wavBytes({1, 16, 9, 44100}, tone), "unsupported channel count 9"},
        {wavBytes({1, 16, 1, 4000}, tone), "unsupported sample rate 4000"},
        {wavBytes({1, 16, 1, 44100}, tone).substr(0, 36), "no data chunk"},
    };
    for (const auto& c : cases) {
        accuracy::WavAudio audio;
        std::string error;
        EXPECT_FALSE(accuracy::readWav(writeFile("bad.wav", c.bytes), audio, error)) << c.reason;
        // The reason may stand anywhere in the message, so readWav is free to add context around
        // it.
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(AccuracyTool, TruthFromTheSidecarOrTheName) {
    // The names mix folders, both separators and signed detunes with parts that must not be taken
    // for a string or a detune, such as take3, v80 and l-6.
    const struct {
        const char* name;
        const char* string;
        double detune;  // NAN: not known
    } names[] = {{"dir/nylon_E2_-12.5c.wav", "E2", -12.5},
                 {"take3-B3.wav", "B3", NAN},
                 {"steel_v80_G3_+40c_l-6.wav", "G3", 40.0},
                 {"E4_0c.wav", "E4", 0.0}};
    for (const auto& n : names) {
        const auto t = accuracy::truthFromName(n.name);
        ASSERT_TRUE(t.has_value()) << n.name;
        EXPECT_EQ(t->string, n.string);
        // NAN is unequal even to itself, so it needs isnan, and the value is compared only when
        // there is one.
        EXPECT_EQ(t->detune.has_value(), !std::isnan(n.detune)) << n.name;
        if (t->detune) {
            EXPECT_DOUBLE_EQ(*t->detune, n.detune);
        }
    }
    EXPECT_FALSE(accuracy::truthFromName("E22.wav").has_value());
    EXPECT_FALSE(accuracy::truthFromName("recording.wav").has_value());

    // Names in the CSV are relative to the CSV's own folder, so the keys looked up below carry
    // that folder. The empty last field of the A2 row means that its detune is not known.
    const std::string csv = writeFile("truth.csv", "file,string,detune_cents\nlow.wav,E2,-7\nsub/a.wav,A2,\n");
    std::map<std::string, accuracy::Truth> truths;
    std::string error;
    ASSERT_TRUE(accuracy::readTruthCsv(csv, truths, error)) << error;
    const fs::path dir = fs::path(csv).parent_path();
    ASSERT_EQ(truths.size(), 2U);
    EXPECT_EQ(truths.at((dir / "low.wav").string()).detune, -7.0);
    EXPECT_FALSE(truths.at((dir / "sub/a.wav").string()).detune.has_value());

    // There is no header here, and the error must point at the second row, which shows that the
    // first was accepted as data.
    const std::string bad = writeFile("bad.csv", "low.wav,E2,-7\nhigh.wav,E5,0\n");
    EXPECT_FALSE(accuracy::readTruthCsv(bad, truths, error));
    EXPECT_NE(error.find(":2:"), std::string::npos) << error;
}
