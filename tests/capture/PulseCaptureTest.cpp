// Live capture through the live unit (its native backend) from a real sound server.
//
// Run by pulse_capture.sh, which starts a private sound server (PulseAudio
// or PipeWire) whose default source plays a steady tone and tells this
// program what to expect:
//   FRETLUME_TEST_TONE_HZ          the tone's frequency
//   FRETLUME_TEST_SOURCE_CHANNELS  the source's channel count (1 or 2)
// Whatever rate and channels the source has, the first store must hold the
// tone sampled at 44100 Hz from its first sample on, and the stream must
// have two channels, a one-channel source on both.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "capture/TunerAudioInput.h"
#include "capture/unit/LiveAudioUnit.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

constexpr double kAssumedRate = 44100.0;
// A stream at 48000 Hz taken for 44100 Hz would put a 441 Hz tone at 405 Hz.
constexpr double kFrequencyToleranceHz = 1.0;
// The feeder plays at -6 dB: a peak of 0.501 of full scale.
constexpr float kPeakLow = 0.40f;
constexpr float kPeakHigh = 0.60f;
constexpr auto kStoreWait = std::chrono::seconds(30);

double envNumber(const char* name) {
    // Read before the audio thread starts, and nothing in the test sets the environment.
    const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe)
    return value != nullptr ? std::atof(value) : 0.0;
}

// Frequency from the upward zero crossings, each placed between its two
// samples by linear interpolation; 0 with fewer than two crossings.
double zeroCrossingFrequency(const float* samples, int32_t count, double rate) {
    // The frequency from the median length of one cycle between upward zero
    // crossings. A loaded machine can starve the test's feeder for a few
    // milliseconds, and the sink then plays silence: a gap spoils the one
    // or two cycles around it, which the median ignores, while a wrong rate
    // (48000 read as 44100) moves every cycle.
    std::vector<double> periods;
    double previous = -1.0;
    for (int32_t i = 1; i < count; ++i) {
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f) {
            const double at = (i - 1) + samples[i - 1] / static_cast<double>(samples[i - 1] - samples[i]);
            if (previous >= 0.0) {
                periods.push_back(at - previous);
            }
            previous = at;
        }
    }
    if (periods.size() < 10) {
        return 0.0;
    }
    std::nth_element(periods.begin(), periods.begin() + static_cast<std::ptrdiff_t>(periods.size() / 2), periods.end());
    return rate / periods[periods.size() / 2];
}

// Waits at most kStoreWait for a handed-off store, then passes the gate.
bool waitForStore(VLAudioInput& input) {
    const auto deadline = std::chrono::steady_clock::now() + kStoreWait;
    while (!input.gate.isOpen()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    input.Synchronize();
    return true;
}

float peakOf(const float* samples, int32_t count) {
    float peak = 0.0f;
    for (int32_t i = 0; i < count; ++i) {
        peak = std::max(peak, std::fabs(samples[i]));
    }
    return peak;
}

TEST(PulseCapture, TheDefaultSourcesToneArrivesAt44100Hz) {
    const double toneHz = envNumber("FRETLUME_TEST_TONE_HZ");
    const int channels = static_cast<int>(envNumber("FRETLUME_TEST_SOURCE_CHANNELS"));
    ASSERT_GT(toneHz, 0.0) << "run through pulse_capture.sh";
    ASSERT_TRUE(channels == 1 || channels == 2);

    // Lives until the process ends, as the program's does.
    static VLAudioInput* const input = new VLAudioInput;
    CaptureStdout();
    const int32_t result = input->InitAudio();
    const std::string printed = GetCapturedStdout();
    ASSERT_EQ(result, 0) << printed;
    EXPECT_EQ(printed, "");
    EXPECT_EQ(live_unit::backendName(input->audioUnit), "pulse");
    const auto frames = static_cast<int32_t>(input->bufferList.mBuffers[0].mDataByteSize / sizeof(float));
    ASSERT_GT(frames, 0);

    // The first store holds the tone from its first sample: a server that
    // hands a new recorder silence before it links the stream (PipeWire: one
    // graph cycle, 2048 frames at 44.1 kHz) must not put it in the store,
    // where it can turn the first reading into a wrong one.
    ASSERT_TRUE(waitForStore(*input)) << "no store within " << kStoreWait.count() << " s";
    const int32_t count = input->NumberofSamples();
    const float* store = input->AudioBuffer();
    EXPECT_GT(count, capture::kStoreSamples - frames);
    EXPECT_NEAR(zeroCrossingFrequency(store, count, kAssumedRate), toneHz, kFrequencyToleranceHz);
    // Two periods of the tone: none of it silence.
    const auto period = static_cast<int32_t>(kAssumedRate / toneHz);
    for (int32_t at = 0; at + 2 * period <= 2048; at += period) {
        EXPECT_GT(peakOf(store + at, 2 * period), kPeakLow) << "silence at sample " << at << " of the first store";
    }
    const float peak = peakOf(store, count);
    EXPECT_GT(peak, kPeakLow);
    EXPECT_LT(peak, kPeakHigh);

    // Stopped, the unit leaves the last block in both entries.
    ASSERT_EQ(AudioOutputUnitStop(input->audioUnit), noErr);
    const auto* first = static_cast<const float*>(input->bufferList.mBuffers[0].mData);
    const auto* second = static_cast<const float*>(input->bufferList.mBuffers[1].mData);
    // The stream has two channels whatever the source has: the feeder plays
    // the mono tone on both of a stereo sink, and the server gives a
    // one-channel source on both.
    uint32_t formatSize = sizeof(AudioStreamBasicDescription);
    AudioStreamBasicDescription device{};
    ASSERT_EQ(AudioUnitGetProperty(input->audioUnit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 1, &device,
                                   &formatSize),
              noErr);
    EXPECT_EQ(device.mChannelsPerFrame, 2u);
    EXPECT_GT(peakOf(first, frames), kPeakLow);
    EXPECT_GT(peakOf(second, frames), kPeakLow);
    float largestDifference = 0.0f;
    for (int32_t i = 0; i < frames; ++i) {
        largestDifference = std::max(largestDifference, std::fabs(first[i] - second[i]));
    }
    EXPECT_LT(largestDifference, 1e-6f);
}

}  // namespace
