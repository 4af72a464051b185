// The rules every audio unit implementation follows: which property is
// offered where, the client-format rule and the render-list check.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "capture/unit/UnitRules.h"

namespace {

using audio_unit::Reading;
using audio_unit::Setting;

// Runs tables of cases through the rule functions of the audio unit layer, without opening a unit.
// settingAt and readingAt turn a property, scope and element into the operation offered there, or
// None. checkClientFormat and checkRenderList judge a format and a buffer list, and
// checkReadyToInitialize judges the set-up state; these three answer with an OSStatus. The failing
// formats, lists and states are mostly a good value with one thing changed, so a failure points at
// one rule.
TEST(UnitRules, OffersEachPropertyOnlyOnItsScopeAndElement) {
    struct Case {
        AudioUnitPropertyID property;
        AudioUnitScope scope;
        AudioUnitElement element;
        Setting setting;
        Reading reading;
    };
    // Setting and reading are judged apart, since one address can offer just one of them: the
    // stream format on the input scope, element 1, can be read as the device's format but not set.
    // The input callback is accepted on elements 0 and 1 but not 2, and an unknown property gives
    // None for both.
    const Case cases[] = {
        {kAudioOutputUnitProperty_EnableIO, kAudioUnitScope_Input, 1, Setting::EnableInput, Reading::None},
        {kAudioOutputUnitProperty_EnableIO, kAudioUnitScope_Output, 0, Setting::DisableOutput, Reading::None},
        {kAudioOutputUnitProperty_EnableIO, kAudioUnitScope_Input, 0, Setting::None, Reading::None},
        {kAudioOutputUnitProperty_EnableIO, kAudioUnitScope_Output, 1, Setting::None, Reading::None},
        {kAudioOutputUnitProperty_CurrentDevice, kAudioUnitScope_Global, 0, Setting::CurrentDevice,
         Reading::CurrentDevice},
        {kAudioOutputUnitProperty_CurrentDevice, kAudioUnitScope_Input, 0, Setting::None, Reading::None},
        {kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 1, Setting::ClientFormat, Reading::ClientFormat},
        {kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 1, Setting::None, Reading::DeviceFormat},
        {kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, Setting::None, Reading::None},
        {kAudioUnitProperty_StreamFormat, kAudioUnitScope_Global, 1, Setting::None, Reading::None},
        {kAudioOutputUnitProperty_SetInputCallback, kAudioUnitScope_Global, 0, Setting::InputCallback, Reading::None},
        {kAudioOutputUnitProperty_SetInputCallback, kAudioUnitScope_Global, 1, Setting::InputCallback, Reading::None},
        {kAudioOutputUnitProperty_SetInputCallback, kAudioUnitScope_Global, 2, Setting::None, Reading::None},
        {kAudioDevicePropertyBufferFrameSize, kAudioUnitScope_Global, 0, Setting::None, Reading::BufferFrames},
        {kAudioDevicePropertyBufferFrameSize, kAudioUnitScope_Input, 1, Setting::None, Reading::None},
        {0x12345678, kAudioUnitScope_Global, 0, Setting::None, Reading::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "property " << c.property << " scope " << c.scope << " element "
                                        << c.element);
        EXPECT_EQ(audio_unit::settingAt(c.property, c.scope, c.element), c.setting);
        EXPECT_EQ(audio_unit::readingAt(c.property, c.scope, c.element), c.reading);
    }
}

TEST(UnitRules, ClientFormatIs44100HzWithTheUnitsLayoutOrNoneSaid) {
    // Zero in every field but the rate means the client says nothing about layout, which is
    // accepted.
    AudioStreamBasicDescription unspecified{};
    unspecified.mSampleRate = 44100.0;
    AudioStreamBasicDescription interleaved = audio_unit::streamLayout(44100.0, 2);
    // Clearing one flag turns the unit's own two-channel layout into an interleaved one, with all
    // other fields still right.
    interleaved.mFormatFlags &= ~kAudioFormatFlagIsNonInterleaved;
    AudioStreamBasicDescription rateOnlyWrong = unspecified;
    // Paired below with a device that also runs at 48000 Hz, so it shows that client and device
    // agreeing is not enough: both must be at 44100 Hz.
    rateOnlyWrong.mSampleRate = 48000.0;
    AudioStreamBasicDescription nanRate = unspecified;
    // NaN is neither below nor above any number, so a rate check built from less-than and
    // greater-than tests alone would let it pass.
    nanRate.mSampleRate = std::numeric_limits<double>::quiet_NaN();
    AudioStreamBasicDescription sixteenBit = audio_unit::streamLayout(44100.0, 1);
    // Only the bit depth is changed; the remaining fields still describe the unit's one-channel
    // layout.
    sixteenBit.mBitsPerChannel = 16;

    struct Case {
        const char* name;
        AudioStreamBasicDescription format;
        double deviceRate;
        OSStatus expected;
    };
    // The third field is the device's rate, not the client's: "device at 48000 Hz" fails although
    // the client format in it is the accepted one.
    const Case cases[] = {
        {"nothing said", unspecified, 44100.0, noErr},
        {"own layout, one channel", audio_unit::streamLayout(44100.0, 1), 44100.0, noErr},
        {"own layout, two channels", audio_unit::streamLayout(44100.0, 2), 44100.0, noErr},
        {"device at 48000 Hz", unspecified, 48000.0, kAudioUnitErr_FormatNotSupported},
        {"client at 48000 Hz", rateOnlyWrong, 48000.0, kAudioUnitErr_FormatNotSupported},
        {"NaN rate", nanRate, 44100.0, kAudioUnitErr_FormatNotSupported},
        {"interleaved", interleaved, 44100.0, kAudioUnitErr_FormatNotSupported},
        {"16-bit", sixteenBit, 44100.0, kAudioUnitErr_FormatNotSupported},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(audio_unit::checkClientFormat(c.format, c.deviceRate), c.expected) << c.name;
    }
}

TEST(UnitRules, RenderListNeedsOneChannelEntriesWithRoomForTheBlock) {
    float left[64];
    float right[64];
    // Builds a list whose first entry is good and whose second is shaped by the arguments. The
    // entry count is set on its own, so it can claim fewer or more entries than the two filled in.
    const auto list = [&](uint32_t entries, uint32_t channels, void* data, uint32_t bytes) {
        AudioBufferList result{};
        result.mNumberBuffers = entries;
        result.mBuffers[0] = {1, sizeof(left), left};
        result.mBuffers[1] = {channels, bytes, data};
        return result;
    };
    struct Case {
        const char* name;
        AudioBufferList list;
        OSStatus expected;
    };
    // A block of 64 frames needs 64 * 4 = 256 bytes per entry. The short entry has 252, room for
    // 63 frames, and gets kAudioUnitErr_TooManyFrames, while a malformed entry or count gets
    // kAudioUnitErr_InvalidParameter. A list with no entries passes. A count above the capacity
    // has to be refused before the entries are walked, as the walk would leave the array.
    const Case cases[] = {
        {"two good entries", list(2, 1, right, sizeof(right)), noErr},
        {"no entries", list(0, 1, right, sizeof(right)), noErr},
        {"too many entries", list(kAudioBufferListCapacity + 1, 1, right, sizeof(right)),
         kAudioUnitErr_InvalidParameter},
        {"two-channel entry", list(2, 2, right, sizeof(right)), kAudioUnitErr_InvalidParameter},
        {"entry without data", list(2, 1, nullptr, sizeof(right)), kAudioUnitErr_InvalidParameter},
        {"entry one frame short", list(2, 1, right, sizeof(right) - sizeof(float)), kAudioUnitErr_TooManyFrames},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(audio_unit::checkRenderList(&c.list, 64), c.expected) << c.name;
    }
    // A missing list is answered with an error too, so the pointer must be tested before the count
    // is read.
    EXPECT_EQ(audio_unit::checkRenderList(nullptr, 64), kAudioUnitErr_InvalidParameter);
}

TEST(UnitRules, InitialisingNeedsEverySetUpStep) {
    audio_unit::SetupState ready;
    ready.inputEnabled = true;
    ready.deviceBound = true;
    ready.clientFormatSet = true;
    // A stub that is never called here; the check needs it just to be non-null.
    ready.callback.inputProc = [](void*, AudioUnitRenderActionFlags*, const AudioTimeStamp*, uint32_t, uint32_t,
                                  AudioBufferList*) -> OSStatus { return noErr; };
    EXPECT_EQ(audio_unit::checkReadyToInitialize(ready), noErr);
    for (int missing = 0; missing < 4; ++missing) {
        // Each pass starts again from the complete state and takes away one step, so the refusal
        // can come from that step alone. A new required step needs its own case and a higher loop
        // bound.
        audio_unit::SetupState state = ready;
        switch (missing) {
            case 0:
                state.inputEnabled = false;
                break;
            case 1:
                state.deviceBound = false;
                break;
            case 2:
                state.clientFormatSet = false;
                break;
            default:
                state.callback.inputProc = nullptr;
                break;
        }
        EXPECT_EQ(audio_unit::checkReadyToInitialize(state), kAudioUnitErr_NotReady) << "step " << missing;
    }
}

}  // namespace
