// VLAudioInput against the scripted audio unit: set-up, its failures, and
// what the render callback does with each block.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "capture/TunerAudioInput.h"
#include "capture/unit/FakeAudioUnit.h"
#include "edition/Edition.h"
#include "tests/support/Signals.h"

namespace {

using fake_audio_unit::Call;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Drives the audio input through a scripted unit that records each call and delivers blocks on
// demand. Set-up is checked for its exact call order and for the message and early stop when a
// step fails. The later tests deliver a numbered ramp, so that a lost, repeated or misplaced
// sample shows up as a wrong value in the store. The store passes between two sides: the callback
// appends until a block does not fit and hands it off, and the worker then passes the gate, clears
// the store and makes it writable again. The unit's script and record are shared by the whole
// process, so each test resets them before it creates an input.
constexpr int32_t kStore = capture::kStoreSamples;

// The input lives until the process ends, as the program's does: the unit
// keeps pointers into it, and its channel blocks are never freed.
VLAudioInput& newInput() {
    // The vector holds pointers, so references returned earlier stay valid when it grows. It is
    // itself never destroyed, which keeps the inputs alive through process exit.
    static auto* kept = new std::vector<VLAudioInput*>;
    kept->push_back(new VLAudioInput);
    return *kept->back();
}

using testsig::firstNonZero;
using testsig::firstRampMismatch;
using testsig::ramp;

std::string errorLine(const char* operation, OSStatus status, int32_t line) {
    return std::string("CoreAudio Error ") + operation + " " + std::to_string(status) + " line " + std::to_string(line);
}

class AudioInputTest : public testing::Test {
protected:
    void SetUp() override { fake_audio_unit::reset(); }

    // A fresh input whose InitAudio has succeeded on the scripted unit.
    VLAudioInput& startedInput(const fake_audio_unit::Script& script) {
        // The script must be in place before InitAudio runs, since the set-up calls take their
        // answers from it.
        fake_audio_unit::reset(script);
        VLAudioInput& input = newInput();
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_EQ(input.InitAudio(), 0);
        return input;
    }
};

TEST_F(AudioInputTest, InitAudioSetsUpAndStartsTheUnitSilently) {
    fake_audio_unit::Script script;
    // The channel blocks checked below must take their size from this answer: 480 frames of one
    // float each are 1920 bytes.
    script.bufferFrames = 480;
    fake_audio_unit::reset(script);
    VLAudioInput& input = newInput();

    CaptureStdout();
    const int32_t result = input.InitAudio();
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(result, 0);

    const fake_audio_unit::Record& record = fake_audio_unit::record();
    // ElementsAre fixes the order and the number of calls, so an extra, repeated or swapped step
    // fails here.
    EXPECT_THAT(record.calls,
                testing::ElementsAre(Call::EnableInput, Call::DisableOutput, Call::DefaultDevice, Call::CurrentDevice,
                                     Call::GetFormat, Call::SetFormat, Call::SetCallback, Call::BufferFrames,
                                     Call::Initialize, Call::Start));
    EXPECT_EQ(record.unexpectedCalls, 0u);
    EXPECT_TRUE(record.inputEnabled);
    EXPECT_TRUE(record.outputDisabled);
    EXPECT_EQ(record.currentDevice, script.defaultDevice);
    // The device's rate and nothing else.
    AudioStreamBasicDescription rateOnly{};
    // The other fields stay zero, so the comparison below also fails if the input copies more of
    // the device's format than the rate.
    rateOnly.mSampleRate = script.deviceRate;
    EXPECT_TRUE(record.clientFormat == rateOnly);
    EXPECT_EQ(record.callback.inputProc, &VLAudioInput::AudioInputProc);
    EXPECT_EQ(record.callback.inputProcRefCon, &input);
    EXPECT_TRUE(record.started);

    ASSERT_EQ(input.bufferList.mNumberBuffers, 2u);
    for (const AudioBuffer& entry : input.bufferList.mBuffers) {
        EXPECT_EQ(entry.mNumberChannels, 1u);
        EXPECT_EQ(entry.mDataByteSize, 480u * sizeof(float));
        ASSERT_NE(entry.mData, nullptr);
        // A result equal to the end of the range means that no sample in it is non-zero.
        EXPECT_EQ(firstNonZero(static_cast<const float*>(entry.mData), 0, 480), 480);
    }
    // Each channel needs memory of its own, or rendering one would overwrite the other.
    EXPECT_NE(input.bufferList.mBuffers[0].mData, input.bufferList.mBuffers[1].mData);
    // The capture buffer itself is untouched: empty and writable.
    EXPECT_EQ(input.NumberofSamples(), 0);
    EXPECT_TRUE(input.WriteStatus());
}

// The printed message contains a source line number, so moving one of these calls in the input's
// code changes the expected text. edition::kClassic decides which of the two line fields applies.
struct StepFailure {
    Call call;
    int32_t line;         // current edition
    int32_t classicLine;  // earlier edition
    OSStatus status;
    const char* name;
};

// Statuses of either sign and of the unit's own kinds: each must come out
// as the signed decimal the unit returned.
const StepFailure kStepFailures[] = {
    {Call::EnableInput, 197, 103, -50, "EnableInput"},
    {Call::DisableOutput, 210, 116, kAudioUnitErr_InvalidProperty, "DisableOutput"},
    {Call::DefaultDevice, 224, 130, kAudioHardwareErr_NoInputDevice, "DefaultDevice"},
    {Call::CurrentDevice, 234, 140, kAudioUnitErr_LibraryBase - 9, "CurrentDevice"},
    {Call::GetFormat, 255, 161, 1718449215, "GetFormat"},
    {Call::SetFormat, 270, 176, kAudioUnitErr_FormatNotSupported, "SetFormat"},
    {Call::SetCallback, 293, 199, -1, "SetCallback"},
    {Call::BufferFrames, 305, 211, 2003332927, "BufferFrames"},
    {Call::Initialize, 321, 227, kAudioUnitErr_NotReady, "Initialize"},
    {Call::Start, 325, 231, INT32_MIN, "Start"},
};

void PrintTo(const StepFailure& failure, std::ostream* os) { *os << failure.name; }

// Takes the parameter through WithParamInterface because AudioInputTest already derives from
// testing::Test; TestWithParam would bring in a second copy of that base.
class InitAudioFailureTest : public AudioInputTest, public testing::WithParamInterface<StepFailure> {};

TEST_P(InitAudioFailureTest, PrintsTheStepsLineAndStopsThere) {
    const StepFailure& failure = GetParam();
    fake_audio_unit::Script script;
    script.failAt = failure.call;
    script.failStatus = failure.status;
    fake_audio_unit::reset(script);
    VLAudioInput& input = newInput();

    CaptureStdout();
    const int32_t result = input.InitAudio();
    const std::string printed = GetCapturedStdout();

    const int32_t line = edition::kClassic ? failure.classicLine : failure.line;
    // Comparing the whole output also proves that one failure prints one message and nothing else.
    EXPECT_EQ(printed, errorLine("InitAudio", failure.status, line));
    EXPECT_EQ(result, -1);
    const fake_audio_unit::Record& record = fake_audio_unit::record();
    // Fatal, because calling back() on an empty list is undefined.
    ASSERT_FALSE(record.calls.empty());
    EXPECT_EQ(record.calls.back(), failure.call) << "no call may follow the failed one";
    EXPECT_FALSE(record.started);
    // The channel blocks are set up between reading the block size and initialising.
    EXPECT_EQ(input.bufferList.mNumberBuffers, failure.call >= Call::Initialize ? 2u : 0u);
}

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(EachStep, InitAudioFailureTest, testing::ValuesIn(kStepFailures),
                         [](const testing::TestParamInfo<StepFailure>& param) {
                             return std::string(param.param.name);
                         });

// The open status itself is never reported. Set-up goes on to its first call, EnableInput, which
// fails with the invalid-unit status, so the message carries that status and that step's line
// instead of -108.
TEST_F(AudioInputTest, AFailedOpenShowsAsTheFirstStepsFailure) {
    fake_audio_unit::Script script;
    script.openStatus = -108;
    fake_audio_unit::reset(script);
    VLAudioInput& input = newInput();

    CaptureStdout();
    const int32_t result = input.InitAudio();
    EXPECT_EQ(GetCapturedStdout(), errorLine("InitAudio", kAudioUnitErr_InvalidUnit, edition::kClassic ? 103 : 197));
    EXPECT_EQ(result, -1);
}

using AudioInputDeathTest = AudioInputTest;

// EXPECT_EXIT runs the statement in a child process, so the exit does not end the test program.
// GoogleTest runs suites whose names end in DeathTest before the others, which keeps the child
// clear of threads started by other tests.
TEST_F(AudioInputDeathTest, NoUnitEndsTheProcessWithStatus255PrintingNothing) {
    fake_audio_unit::Script script;
    script.unitExists = false;
    fake_audio_unit::reset(script);
    VLAudioInput& input = newInput();
    // The child's standard output joins its standard error, so both are
    // checked to be empty (exit flushes whatever was printed).
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            input.InitAudio();
        },
        testing::ExitedWithCode(255), testing::IsEmpty());
}

// blocksThatFit is the store size divided by frames, rounded down: 32768 / 500 gives 65 blocks, or
// 32500 samples, and leaves 268 unused.
struct Filling {
    uint32_t frames;
    int32_t blocksThatFit;
};

void PrintTo(const Filling& filling, std::ostream* os) { *os << filling.frames << " frames"; }

class AudioInputFillTest : public AudioInputTest, public testing::WithParamInterface<Filling> {};

TEST_P(AudioInputFillTest, AppendsTheFirstChannelUntilFullThenHandsOff) {
    const Filling filling = GetParam();
    fake_audio_unit::Script script;
    script.bufferFrames = filling.frames;
    // Each sample's value tells its position in the delivered signal, so the store's content can
    // be checked for order and gaps.
    script.signal = ramp;
    VLAudioInput& input = startedInput(script);

    CaptureStdout();
    for (int32_t i = 0; i < filling.blocksThatFit; ++i) {
        ASSERT_EQ(fake_audio_unit::deliverBlock(filling.frames), 0) << "block " << i;
    }
    const int32_t filled = filling.blocksThatFit * static_cast<int32_t>(filling.frames);
    EXPECT_EQ(input.NumberofSamples(), filled);
    // Even when 64 blocks of 512 have filled the store exactly, it is still writable and the gate
    // closed. Only the arrival of a block that does not fit causes the hand-off.
    EXPECT_TRUE(input.WriteStatus());
    EXPECT_FALSE(input.gate.isOpen());

    // No room for the next block: handed off, and the block is dropped.
    EXPECT_EQ(fake_audio_unit::deliverBlock(filling.frames), 0);
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_FALSE(input.WriteStatus());
    EXPECT_TRUE(input.gate.isOpen());
    EXPECT_EQ(input.NumberofSamples(), filled);

    const float* store = input.AudioBuffer();
    // Matching up to filled, starting from ramp position 0, shows that the blocks lie end to end
    // in the order delivered.
    EXPECT_EQ(firstRampMismatch(store, 0, filled, 0), filled);
    EXPECT_EQ(firstNonZero(store, filled, kStore), kStore);

    const fake_audio_unit::Record& record = fake_audio_unit::record();
    // The extra render is the dropped block: the callback renders first, whether or not the store
    // has room.
    EXPECT_EQ(record.renders, static_cast<uint64_t>(filling.blocksThatFit) + 1);
    EXPECT_EQ(record.lastRenderList, &input.bufferList);
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, AudioInputFillTest,
                         testing::Values(Filling{512, 64},   // fills the store exactly
                                         Filling{500, 65}),  // 32500 samples, the rest stays zero
                         [](const testing::TestParamInfo<Filling>& param) {
                             return "Frames" + std::to_string(param.param.frames);
                         });

TEST_F(AudioInputTest, WhileHandedOffBlocksAreRenderedAndDropped) {
    constexpr uint32_t kFrames = 512;
    fake_audio_unit::Script script;
    script.bufferFrames = kFrames;
    script.signal = ramp;
    VLAudioInput& input = startedInput(script);
    // The <= is deliberate: 32768 / 512 = 64 blocks fill the store, and the 65th hands it off.
    for (int i = 0; i <= kStore / static_cast<int>(kFrames); ++i) {
        ASSERT_EQ(fake_audio_unit::deliverBlock(kFrames), 0);
    }
    ASSERT_FALSE(input.WriteStatus());
    // A copy is needed because AudioBuffer() points into the live store, which would otherwise be
    // compared with itself.
    const std::vector<float> before(input.AudioBuffer(), input.AudioBuffer() + kStore);
    const uint64_t rendersBefore = fake_audio_unit::record().renders;

    CaptureStdout();
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(fake_audio_unit::deliverBlock(kFrames), 0);
    }
    EXPECT_EQ(GetCapturedStdout(), "");
    // Rendering goes on while the store is handed off; only the append is skipped.
    EXPECT_EQ(fake_audio_unit::record().renders, rendersBefore + 5);
    EXPECT_EQ(input.NumberofSamples(), kStore);
    EXPECT_FALSE(input.WriteStatus());
    EXPECT_TRUE(std::equal(before.begin(), before.end(), input.AudioBuffer()));

    // The worker's hand-back: the next block starts the store afresh; the
    // dropped ones are gone.
    input.Synchronize();
    // Clear before making the store writable. In the reverse order the callback could append a
    // block that ReInit then wipes out.
    input.ReInit();
    input.SetWriteOkay();
    // Read before the delivery, which moves the position on. The ramp has advanced through the
    // dropped blocks too, so the new store starts after them, not where the old one ended.
    const uint64_t next = fake_audio_unit::record().framesDelivered;
    EXPECT_EQ(fake_audio_unit::deliverBlock(kFrames), 0);
    EXPECT_EQ(input.NumberofSamples(), static_cast<int32_t>(kFrames));
    EXPECT_EQ(firstRampMismatch(input.AudioBuffer(), 0, kFrames, next), static_cast<int32_t>(kFrames));
}

TEST_F(AudioInputTest, EachFailedRenderPrintsOneLineOfItsOwnAndAppendsNothing) {
    constexpr uint32_t kFrames = 256;
    fake_audio_unit::Script script;
    script.bufferFrames = kFrames;
    script.signal = ramp;
    VLAudioInput& input = startedInput(script);
    ASSERT_EQ(fake_audio_unit::deliverBlock(kFrames), 0);
    // Fails the next two renders only, so the third callback below shows that the input recovers
    // without being set up again.
    fake_audio_unit::failRenders(2, kAudioUnitErr_LibraryBase);

    CaptureStdout();
    EXPECT_EQ(fake_audio_unit::deliverBlock(kFrames), -1);
    EXPECT_EQ(fake_audio_unit::deliverBlock(kFrames), -1);
    const std::string printed = GetCapturedStdout();

    const std::string line = errorLine("AudioInputProc", kAudioUnitErr_LibraryBase, edition::kClassic ? 261 : 363);
    EXPECT_EQ(printed, line + line) << "no line ends between or after the messages";
    EXPECT_EQ(input.NumberofSamples(), static_cast<int32_t>(kFrames));
    EXPECT_TRUE(input.WriteStatus());

    // The next callback renders again and appends right behind the first block.
    EXPECT_EQ(fake_audio_unit::deliverBlock(kFrames), 0);
    EXPECT_EQ(input.NumberofSamples(), static_cast<int32_t>(2 * kFrames));
    // The ramp moves on during failed renders. Blocks 1 and 2 are lost, so block 3, starting at 3
    // * 256 = 768, lands at store index 256, directly behind block 0.
    EXPECT_EQ(firstRampMismatch(input.AudioBuffer(), kFrames, 2 * kFrames, uint64_t{3} * kFrames),
              static_cast<int32_t>(2 * kFrames));
}

// Waits, at most `limit`, until a store has been handed off, then passes the gate.
bool passGateWithin(VLAudioBuffer& buffer, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Polls the gate because Synchronize waits without a limit, and a hand-off that never came
    // would hang the test instead of failing it.
    while (!buffer.gate.isOpen()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::yield();
    }
    // Returns at once: the gate stays open until SetWriteOkay, which only this same worker calls.
    buffer.Synchronize();
    return true;
}

// The audio thread delivers blocks of random sizes as fast as it can while
// a worker takes the stores: each store must be one unbroken run of the
// signal, filled to within one block of the top, with zeros above it.
TEST_F(AudioInputTest, StoresStayWholeUnderAConcurrentWorker) {
    // Also the block size the unit reports at set-up, so no random block is larger than the
    // channel blocks allocated for it.
    constexpr uint32_t kMaxFrames = 512;
    constexpr int kStores = 20;
    fake_audio_unit::Script script;
    script.bufferFrames = kMaxFrames;
    script.signal = ramp;
    VLAudioInput& input = startedInput(script);

    std::atomic<bool> done{false};
    // Failures on the audio thread are only counted here and checked after the join, which keeps
    // assertions on the main thread.
    std::atomic<int> failedDeliveries{0};
    std::thread audio([&] {
        // The fixed seed repeats the same block sizes on each run, though the timing between the
        // two threads still varies.
        std::minstd_rand random(20240611);
        std::uniform_int_distribution<uint32_t> frames(1, kMaxFrames);
        while (!done.load(std::memory_order_acquire)) {
            if (fake_audio_unit::deliverBlock(frames(random)) != 0) {
                failedDeliveries.fetch_add(1, std::memory_order_relaxed);
            }
        }
    });

    uint32_t previousStart = 0;
    for (int n = 0; n < kStores; ++n) {
        ASSERT_TRUE(passGateWithin(input, std::chrono::seconds(60))) << "store " << n << " never arrived";
        // The count and the samples can be read without a lock because the callback drops its
        // blocks until SetWriteOkay below.
        const int32_t count = input.NumberofSamples();
        const float* store = input.AudioBuffer();
        // The hand-off came from a block of at most 512 frames that did not fit, so the count must
        // be above 32768 - 512 = 32256.
        EXPECT_GT(count, kStore - static_cast<int32_t>(kMaxFrames)) << "store " << n;
        EXPECT_LE(count, kStore);
        // Blocks dropped while the worker was busy leave gaps between stores, so each run is
        // checked from its own first value, not from the end of the previous store.
        const auto start = static_cast<uint32_t>(store[0]);
        EXPECT_EQ(firstRampMismatch(store, 0, count, start), count) << "store " << n;
        EXPECT_EQ(firstNonZero(store, count, kStore), kStore) << "store " << n;
        // The first store really does start at ramp position 0, which is also the initial
        // previousStart, so comparing it would fail wrongly.
        if (n > 0) {
            EXPECT_NE(start, previousStart) << "a store was handed off twice";
        }
        previousStart = start;
        input.ReInit();
        input.SetWriteOkay();
    }
    done.store(true, std::memory_order_release);
    // The thread must have ended before the test returns, because it uses these local variables
    // and the next test resets the shared unit.
    audio.join();
    EXPECT_EQ(failedDeliveries.load(), 0);
}

}  // namespace
