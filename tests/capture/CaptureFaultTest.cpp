// Bad input and odd block sizes through the whole capture path: the scripted
// unit renders into VLAudioInput's channel blocks, AudioInputProc appends or
// hands off, and the worker's cycle analyses what was handed off.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <future>
#include <limits>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "analysis/AnalysisWorker.h"
#include "analysis/FastFourier.h"
#include "capture/TunerAudioInput.h"
#include "capture/unit/FakeAudioUnit.h"
#include "tests/support/Signals.h"

namespace {

constexpr int32_t kStore = capture::kStoreSamples;
constexpr auto kMustFinish = std::chrono::seconds(60);

// Runs one worker cycle on its own thread; false if it has not finished
// within kMustFinish (the thread is then left behind, still waiting).
bool runCycleWithin(VLAudioBuffer& buffer) {
    std::packaged_task<void()> task([&buffer] { analysis::runAnalysisCycle(buffer); });
    std::future<void> done = task.get_future();
    std::thread(std::move(task)).detach();
    return done.wait_for(kMustFinish) == std::future_status::ready;
}

// An input set up on the scripted unit, with its channel blocks released
// again when the test is done with it. The unit is reset first, so nothing
// refers to the previous input any more.
struct StartedInput {
    explicit StartedInput(const fake_audio_unit::Script& script) {
        fake_audio_unit::reset(script);
        input = std::make_unique<VLAudioInput>();
        status = input->InitAudio();
    }
    ~StartedInput() {
        fake_audio_unit::reset();
        for (AudioBuffer& entry : input->bufferList.mBuffers) {
            std::free(entry.mData);
        }
    }
    StartedInput(const StartedInput&) = delete;
    StartedInput& operator=(const StartedInput&) = delete;

    std::unique_ptr<VLAudioInput> input;
    int32_t status = -1;
};

// ---- Bad samples --------------------------------------------------------

// The fake unit's signal is a plain function; it plays these two blocks,
// one per channel, over and over.
const std::vector<float>* gFirstChannel = nullptr;
const std::vector<float>* gSecondChannel = nullptr;
float playBlocks(uint64_t frame, uint32_t channel) {
    const std::vector<float>& block = channel == 0 ? *gFirstChannel : *gSecondChannel;
    return block[static_cast<std::size_t>(frame % block.size())];
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// The largest subnormal float is just below this.
constexpr float kSubnormal = 1e-40f;

std::vector<float> sine(double amplitude, double hz) { return testsig::sine(amplitude, hz, kStore); }
std::vector<float> constant(float value) { return testsig::constant(value, kStore); }
std::vector<float> lowE() { return sine(0.1, 82.41); }
std::vector<float> lowEWith(int32_t at, float value) {
    std::vector<float> v = lowE();
    v[static_cast<std::size_t>(at)] = value;
    return v;
}
std::vector<float> offset(std::vector<float> v, float by) {
    for (float& s : v) s += by;
    return v;
}
// A low E driven four times past full scale and clipped: nearly square.
std::vector<float> clippedLowE() {
    std::vector<float> v = sine(4.0, 82.41);
    for (float& s : v) s = std::fmax(-1.0f, std::fmin(1.0f, s));
    return v;
}
std::vector<float> whiteNoise() {
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> v(kStore);
    for (float& s : v) s = uniform(random);
    return v;
}

// Whatever a direct analysis of the same samples gives.
constexpr int32_t kAsAnalysed = std::numeric_limits<int32_t>::min();

struct BadInput {
    const char* name;
    std::vector<float> first;   // channel 0: what the tuner listens to
    std::vector<float> second;  // channel 1: rendered, never analysed
    int32_t previous;           // fundamentalFreq before the store is analysed
    int32_t expected;           // after it, or kAsAnalysed
};
void PrintTo(const BadInput& c, std::ostream* os) { *os << c.name; }

const BadInput kBadInputs[] = {
    // A NaN anywhere makes the whole spectrum NaN: no bin wins, the last
    // estimate stands.
    {"nan_block", constant(kNaN), constant(kNaN), 77, 77},
    {"one_nan_in_a_tone", lowEWith(1000, kNaN), lowE(), 77, 77},
    // So does an infinity: the first butterfly multiplies it by a zero
    // twiddle part, and infinity times zero is NaN.
    {"plus_inf_in_a_tone", lowEWith(1000, kInf), lowE(), 77, 77},
    {"minus_inf_in_a_tone", lowEWith(1000, -kInf), lowE(), 77, 77},
    {"inf_block", constant(kInf), constant(kInf), 77, 77},
    // Subnormal samples are far below the threshold: nothing heard.
    {"subnormal_block", constant(kSubnormal), constant(kSubnormal), 77, 77},
    {"subnormal_tone", sine(1e-39, 82.41), lowE(), 77, 77},
    // Constant input puts everything in bin 0: estimate 0. An offset of
    // half full scale drowns a tone the same way.
    {"full_scale_dc", constant(1.0f), constant(1.0f), 77, 0},
    {"tone_on_half_scale_offset", offset(lowE(), 0.5f), lowE(), 77, 0},
    {"clipped_full_scale_tone", clippedLowE(), clippedLowE(), 77, kAsAnalysed},
    {"full_scale_white_noise", whiteNoise(), whiteNoise(), 77, kAsAnalysed},
    // Garbage on the second channel never reaches the analysis.
    {"nan_on_the_second_channel", lowE(), constant(kNaN), 77, 82},
};

class BadInputTest : public testing::TestWithParam<BadInput> {};

TEST_P(BadInputTest, IsAnalysedAsTheAnalysisDefinesWithoutHanging) {
    const BadInput& c = GetParam();
    gFirstChannel = &c.first;
    gSecondChannel = &c.second;
    fake_audio_unit::Script script;
    script.bufferFrames = 512;
    script.signal = playBlocks;
    StartedInput started(script);
    ASSERT_EQ(started.status, 0);
    VLAudioInput& input = *started.input;

    // 64 blocks fill the store exactly; the 65th hands it off.
    for (int i = 0; i < kStore / 512 + 1; ++i) {
        ASSERT_EQ(fake_audio_unit::deliverBlock(512), 0) << "block " << i;
    }
    ASSERT_FALSE(input.WriteStatus());
    ASSERT_EQ(input.NumberofSamples(), kStore);

    sampleAnalyzer.fundamentalFreq = c.previous;
    ASSERT_TRUE(runCycleWithin(input)) << "the worker's cycle did not finish";
    const int32_t estimate = sampleAnalyzer.fundamentalFreq.load();

    auto direct = std::make_unique<SampleAnalyzer>();
    direct->fundamentalFreq = c.previous;
    direct->InitBuffers(c.first.data(), kStore);
    direct->FFTransform();
    EXPECT_EQ(estimate, direct->GetFundamentalFreq()) << "the capture path changed the samples";
    if (c.expected != kAsAnalysed) {
        EXPECT_EQ(estimate, c.expected);
    }
    EXPECT_GE(estimate, 0);
    EXPECT_LE(estimate, 22048);

    // The worker handed the store back: the next block starts a new one.
    EXPECT_TRUE(input.WriteStatus());
    EXPECT_EQ(input.NumberofSamples(), 0);
    ASSERT_EQ(fake_audio_unit::deliverBlock(512), 0);
    EXPECT_EQ(input.NumberofSamples(), 512);
}

INSTANTIATE_TEST_SUITE_P(Signals, BadInputTest, testing::ValuesIn(kBadInputs),
                         [](const testing::TestParamInfo<BadInput>& param) { return std::string(param.param.name); });

// ---- Block sizes --------------------------------------------------------

using testsig::firstNonZero;
using testsig::firstRampMismatch;
using testsig::ramp;

// Every block size a device could report up to 8192 frames, and blocks as
// large as the whole store and beyond. Each size gets an input whose channel
// blocks are exactly that long, so a write past them, or past the store,
// is an AddressSanitizer report.
std::vector<uint32_t> sweptBlockSizes() {
    std::vector<uint32_t> sizes;
    for (uint32_t frames = 1; frames <= 8192; ++frames) {
        sizes.push_back(frames);
    }
    for (uint32_t frames : {32767u, 32768u, 32769u, 65536u, 1u << 20}) {
        sizes.push_back(frames);
    }
    return sizes;
}

TEST(BlockSizeSweep, EverySizeFillsHandsOffAndStartsAfresh) {
    for (const uint32_t frames : sweptBlockSizes()) {
        SCOPED_TRACE("blocks of " + std::to_string(frames) + " frames");
        fake_audio_unit::Script script;
        script.bufferFrames = frames;
        script.signal = ramp;
        // The second entry is still written (with silence) to its full length.
        script.deviceChannels = 1;
        StartedInput started(script);
        ASSERT_EQ(started.status, 0);
        VLAudioInput& input = *started.input;
        const float* store = input.AudioBuffer();

        // Blocks are appended while they fit...
        const auto fitting = static_cast<int32_t>(static_cast<uint32_t>(kStore) / frames);
        const int32_t filled = fitting * static_cast<int32_t>(frames);
        for (int32_t i = 0; i < fitting; ++i) {
            ASSERT_EQ(fake_audio_unit::deliverBlock(frames), 0);
        }
        ASSERT_EQ(input.NumberofSamples(), filled);
        ASSERT_TRUE(input.WriteStatus());

        // ...the next one hands the store off and is dropped, as is every
        // block while the worker has it.
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(fake_audio_unit::deliverBlock(frames), 0);
            ASSERT_FALSE(input.WriteStatus());
            ASSERT_TRUE(input.gate.isOpen());
            ASSERT_EQ(input.NumberofSamples(), filled);
        }
        ASSERT_EQ(firstRampMismatch(store, 0, filled, 0), filled);
        ASSERT_EQ(firstNonZero(store, filled, kStore), kStore);

        // The worker's hand-back. A store that never took a block is
        // analysed as silence, which leaves the estimate alone.
        if (filled == 0) {
            sampleAnalyzer.fundamentalFreq = 77;
            ASSERT_TRUE(runCycleWithin(input)) << "the worker's cycle did not finish";
            ASSERT_EQ(sampleAnalyzer.fundamentalFreq.load(), 77);
        } else {
            input.Synchronize();  // the gate is open: passes at once
            input.ReInit();
            input.SetWriteOkay();
        }

        // The next block starts the new store, or hands off at once when
        // it can never fit.
        const uint64_t next = fake_audio_unit::record().framesDelivered;
        ASSERT_EQ(fake_audio_unit::deliverBlock(frames), 0);
        if (fitting > 0) {
            ASSERT_TRUE(input.WriteStatus());
            ASSERT_EQ(input.NumberofSamples(), static_cast<int32_t>(frames));
            ASSERT_EQ(firstRampMismatch(store, 0, static_cast<int32_t>(frames), next), static_cast<int32_t>(frames));
        } else {
            ASSERT_FALSE(input.WriteStatus());
            ASSERT_EQ(input.NumberofSamples(), 0);
        }
    }
}

}  // namespace
