// The analysis worker together with a producer thread standing in for the
// audio callback.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <random>
#include <thread>
#include <vector>

#include "Analyzers.h"
#include "analysis/AnalysisWorker.h"
#include "analysis/FastFourier.h"

using capture::BlockOutcome;
using capture::captureBlock;
using capture::kStoreSamples;
using namespace std::chrono_literals;

namespace {

constexpr auto kMustFinish = 60s;
constexpr auto kStillWaiting = 100ms;

// Feeds `signal` in blocks of `frames` until the buffer hands off; returns
// how many samples were appended.
int32_t fillUntilHandOff(VLAudioBuffer& b, const std::vector<float>& signal, uint32_t frames) {
    std::size_t pos = 0;
    for (;;) {
        if (pos + frames > signal.size()) pos = 0;
        if (captureBlock(b, signal.data() + pos, frames) == BlockOutcome::HandedOff) return b.NumberofSamples();
        pos += frames;
    }
}

TEST(Worker, WaitsForTheFirstHandOff) {
    VLAudioBuffer b;
    auto cycle = std::async(std::launch::async, [&] { analysis::runAnalysisCycle(b); });
    EXPECT_EQ(cycle.wait_for(kStillWaiting), std::future_status::timeout);
    EXPECT_EQ(sampleAnalyzer.fundamentalFreq.load(), 0);
    b.FL_SET_READ_OKAY();
    EXPECT_EQ(cycle.wait_for(kMustFinish), std::future_status::ready);
}

struct CycleCase {
    const char* name;
    uint32_t frames;
    double amplitude;  // of an 82.41 Hz sine; 0 is digital silence
    int32_t previous;  // fundamentalFreq before the cycle
    int32_t analysed;  // samples the analyzer must receive
    int32_t expected;  // fundamentalFreq after the cycle
};
void PrintTo(const CycleCase& c, std::ostream* os) { *os << c.name; }

class Cycle : public ::testing::TestWithParam<CycleCase> {};

// A store handed off before the worker reaches the gate is analysed at once;
// afterwards the store is empty, writable and the gate closed again.
TEST_P(Cycle, AnalysesTheStoreAndHandsItBack) {
    const CycleCase& c = GetParam();
    VLAudioBuffer b;
    const auto signal = testsig::sine(c.amplitude, 82.41, 3 * kStoreSamples);
    sampleAnalyzer.fundamentalFreq = c.previous;
    ASSERT_EQ(fillUntilHandOff(b, signal, c.frames), c.analysed);

    auto cycle = std::async(std::launch::async, [&] { analysis::runAnalysisCycle(b); });
    ASSERT_EQ(cycle.wait_for(kMustFinish), std::future_status::ready);

    EXPECT_EQ(sampleAnalyzer.fundamentalFreq.load(), c.expected);
    EXPECT_EQ(sampleAnalyzer.sampleCount, c.analysed);
    for (int32_t i = 0; i < kStoreSamples; ++i) {
        const float want = i < c.analysed ? signal[static_cast<std::size_t>(i)] : 0.0f;
        ASSERT_EQ(testsig::bits(sampleAnalyzer.inputSamples[i]), testsig::bits(want)) << i;
    }
    EXPECT_EQ(b.NumberofSamples(), 0);
    EXPECT_TRUE(b.WriteStatus());
    EXPECT_FALSE(b.gate.isOpen());
    for (int32_t i = 0; i < kStoreSamples; ++i) ASSERT_EQ(b.AudioBuffer()[i], 0.0f) << i;
}

INSTANTIATE_TEST_SUITE_P(Stores, Cycle,
                         ::testing::Values(CycleCase{"full_store_of_low_e", 512, 0.1, 0, 32768, 82},
                                           CycleCase{"short_store_padded", 500, 0.1, 0, 32500, 82},
                                           CycleCase{"silence_keeps_estimate", 512, 0.0, 77, 32768, 77}),
                         [](const auto& p) { return std::string(p.param.name); });

// The producer appends consecutive sample numbers in random block sizes while
// the worker runs the real cycle at its own pace. Every analysed store must be
// exactly the run of blocks appended since the previous hand-off: unbroken,
// nothing lost inside it, nothing analysed twice.
TEST(Worker, EveryAnalysedStoreIsOneUnbrokenRunOfProducedBlocks) {
    constexpr int kHandOffs = 3000;
    // Sample values count up modulo 2^23, exactly representable in float.
    constexpr uint32_t kWrap = 1u << 23;

    VLAudioBuffer b;
    struct Block {
        uint64_t first;
        uint32_t frames;
        BlockOutcome outcome;
    };
    // Only the blocks that reach a store are logged: how many are dropped
    // while the worker analyses depends on how fast the two sides run (ten
    // times as many under emulation as natively), and a producer that
    // stopped at a full log would leave the worker waiting at the gate for
    // ever. It keeps feeding until the worker is done.
    std::vector<Block> produced;
    produced.reserve(4'000'000);
    bool logFilled = false;
    std::atomic<bool> stop{false};

    std::thread producer([&] {
        std::mt19937 rng(7);
        std::uniform_int_distribution<uint32_t> size(1, 4096);
        std::vector<float> block(4096);
        uint64_t seq = 0;
        while (!stop.load(std::memory_order_relaxed)) {
            const uint32_t frames = size(rng);
            for (uint32_t i = 0; i < frames; ++i) block[i] = static_cast<float>((seq + i) % kWrap);
            const BlockOutcome outcome = captureBlock(b, block.data(), frames);
            if (outcome != BlockOutcome::Dropped) {
                if (produced.size() < produced.capacity()) {
                    produced.push_back({seq, frames, outcome});
                } else {
                    logFilled = true;
                }
            }
            seq += frames;
            if (rng() % 8 == 0) std::this_thread::yield();
        }
    });

    struct Store {
        uint32_t first;
        int32_t count;
        bool consecutive;
    };
    std::vector<Store> analysed;
    for (int n = 0; n < kHandOffs; ++n) {
        analysis::runAnalysisCycle(b);
        const int32_t count = sampleAnalyzer.sampleCount;
        const auto first = count > 0 ? static_cast<uint32_t>(sampleAnalyzer.inputSamples[0]) : 0u;
        bool consecutive = true;
        for (int32_t i = 1; i < count; ++i) {
            const auto expect = static_cast<float>((first + static_cast<uint32_t>(i)) % kWrap);
            consecutive = consecutive && sampleAnalyzer.inputSamples[i] == expect;
        }
        analysed.push_back({first, count, consecutive});
    }
    stop = true;
    producer.join();
    ASSERT_FALSE(logFilled) << "the producer's log filled up";

    // Rebuild the stores the producer handed off from its own log.
    std::vector<Store> expected;
    uint64_t runFirst = 0;
    int32_t runCount = 0;
    for (const Block& blk : produced) {
        if (blk.outcome == BlockOutcome::Appended) {
            if (runCount == 0) runFirst = blk.first;
            runCount += static_cast<int32_t>(blk.frames);
        } else if (blk.outcome == BlockOutcome::HandedOff) {
            expected.push_back({static_cast<uint32_t>(runFirst % kWrap), runCount, true});
            runCount = 0;
        }
    }
    ASSERT_GE(expected.size(), analysed.size());
    for (std::size_t n = 0; n < analysed.size(); ++n) {
        ASSERT_TRUE(analysed[n].consecutive) << "store " << n;
        ASSERT_EQ(analysed[n].count, expected[n].count) << "store " << n;
        ASSERT_GT(analysed[n].count, 32768 - 4096) << "store " << n;
        ASSERT_EQ(analysed[n].first, expected[n].first) << "store " << n;
    }
}

}  // namespace
