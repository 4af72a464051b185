// The capture buffer's states and the audio thread's append / hand-off path.
#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <vector>

#include "capture/AudioBuffer.h"

using capture::BlockOutcome;
using capture::captureBlock;
using capture::kStoreSamples;
using namespace std::chrono_literals;

namespace {

// Long enough for any machine to finish a call that does not wait; a call
// that is still running after kStillWaiting is taken to be waiting.
constexpr auto kMustFinish = 20s;
constexpr auto kStillWaiting = 100ms;

bool storeIsZero(VLAudioBuffer& b) {
    for (int32_t i = 0; i < kStoreSamples; ++i) {
        if (b.AudioBuffer()[i] != 0.0f) return false;
    }
    return true;
}

TEST(AudioBuffer, NewBufferIsEmptyWritableAndMakesTheWorkerWait) {
    VLAudioBuffer b;
    EXPECT_EQ(b.NumberofSamples(), 0);
    EXPECT_TRUE(b.WriteStatus());
    EXPECT_TRUE(storeIsZero(b));

    auto waiting = std::async(std::launch::async, [&] { b.Synchronize(); });
    EXPECT_EQ(waiting.wait_for(kStillWaiting), std::future_status::timeout);
    b.FL_SET_READ_OKAY();
    EXPECT_EQ(waiting.wait_for(kMustFinish), std::future_status::ready);
}

TEST(AudioBuffer, HandedOffGateStaysOpenUntilHandedBack) {
    VLAudioBuffer b;
    b.FL_SET_READ_OKAY();
    EXPECT_FALSE(b.WriteStatus());
    auto passes = std::async(std::launch::async, [&] {
        for (int i = 0; i < 5; ++i) b.Synchronize();
    });
    ASSERT_EQ(passes.wait_for(kMustFinish), std::future_status::ready);

    // Hand back directly after passing: returns at once, and the next
    // Synchronize waits for the next hand-off.
    auto handBack = std::async(std::launch::async, [&] { b.SetWriteOkay(); });
    ASSERT_EQ(handBack.wait_for(kMustFinish), std::future_status::ready);
    EXPECT_TRUE(b.WriteStatus());
    auto next = std::async(std::launch::async, [&] { b.Synchronize(); });
    EXPECT_EQ(next.wait_for(kStillWaiting), std::future_status::timeout);
    b.FL_SET_READ_OKAY();
    EXPECT_EQ(next.wait_for(kMustFinish), std::future_status::ready);
}

TEST(AudioBuffer, ReInitClearsTheWholeStore) {
    VLAudioBuffer b;
    const std::vector<float> block(kStoreSamples, 0.5f);
    ASSERT_EQ(captureBlock(b, block.data(), kStoreSamples), BlockOutcome::Appended);
    ASSERT_EQ(b.NumberofSamples(), kStoreSamples);
    b.ReInit();
    EXPECT_EQ(b.NumberofSamples(), 0);
    EXPECT_TRUE(storeIsZero(b));
}

TEST(AudioBuffer, HandedOffStoreIsNotTouchedByLaterBlocks) {
    VLAudioBuffer b;
    const std::vector<float> first(1000, 0.25f);
    const std::vector<float> later(4096, -0.75f);
    ASSERT_EQ(captureBlock(b, first.data(), 1000), BlockOutcome::Appended);
    b.FL_SET_READ_OKAY();
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(captureBlock(b, later.data(), 4096), BlockOutcome::Dropped);
    }
    EXPECT_EQ(b.NumberofSamples(), 1000);
    for (int32_t i = 0; i < kStoreSamples; ++i) {
        ASSERT_EQ(b.AudioBuffer()[i], i < 1000 ? 0.25f : 0.0f) << i;
    }
}

struct FillCase {
    const char* name;
    uint32_t frames;
    int appended;         // blocks appended before the hand-off
    int32_t storedCount;  // samples in the store when it is handed off
};
void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

class Fill : public ::testing::TestWithParam<FillCase> {};

// Blocks are appended while they fit; the first one that does not fit hands
// the store off and is dropped, not kept for the next filling.
TEST_P(Fill, AppendsWhileItFitsThenHandsOff) {
    const FillCase& c = GetParam();
    VLAudioBuffer b;
    std::vector<float> block(c.frames);
    float next = 1.0f;
    for (int n = 0; n < c.appended; ++n) {
        for (auto& s : block) s = next++;
        ASSERT_EQ(captureBlock(b, block.data(), c.frames), BlockOutcome::Appended) << "block " << n;
    }
    ASSERT_EQ(captureBlock(b, block.data(), c.frames), BlockOutcome::HandedOff);
    EXPECT_FALSE(b.WriteStatus());
    EXPECT_TRUE(b.gate.isOpen());
    EXPECT_EQ(b.NumberofSamples(), c.storedCount);
    for (int32_t i = 0; i < kStoreSamples; ++i) {
        ASSERT_EQ(b.AudioBuffer()[i], i < c.storedCount ? static_cast<float>(i + 1) : 0.0f) << i;
    }
    EXPECT_EQ(captureBlock(b, block.data(), c.frames), BlockOutcome::Dropped);
}

INSTANTIATE_TEST_SUITE_P(
    BlockSizes, Fill,
    ::testing::Values(FillCase{"frames_512", 512, 64, 32768}, FillCase{"frames_500", 500, 65, 32500},
                      FillCase{"whole_store", 32768, 1, 32768}, FillCase{"single_frames", 1, 32768, 32768},
                      // Larger than the store: never fits, nothing written.
                      FillCase{"larger_than_store", 32769, 0, 0}, FillCase{"huge", 1u << 20, 0, 0}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
