// The front of the audio unit layer, through the scripted backend behind it:
// a render must pass on its callback's own arguments, inside the callback.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "capture/unit/AudioUnit.h"
#include "capture/unit/FakeAudioUnit.h"

namespace {

// Drives AudioUnitRender against a scripted fake and checks which calls it lets through.
// startedUnit resets the fake, takes a unit through set-up to started and stores it in a Probe;
// deliverBlock then runs renderOnce, which renders with at most one argument altered. What
// happened comes back through the Probe: the status and the two sample buffers. The second test
// calls the render directly, with no block being delivered.
constexpr uint32_t kFrames = 64;

// What a render changes from the callback's arguments.
enum class Change { Nothing, Flags, Stamp, Bus, Frames };

struct Probe {
    AudioUnit unit = nullptr;
    Change change = Change::Nothing;
    // Starts at a value other than noErr, so a callback that never ran cannot look like a
    // successful render.
    OSStatus status = 1;
    // Zero means untouched here: the signal is 1 on one channel and 2 on the other, so a render
    // that went through leaves no zero behind.
    float first[kFrames] = {};
    float second[kFrames] = {};
};

// Makes the one render of a block. Its status is both kept in the probe and returned, which lets
// the test compare it with what deliverBlock reports.
OSStatus renderOnce(void* refCon, AudioUnitRenderActionFlags* flags, const AudioTimeStamp* stamp, uint32_t bus,
                    uint32_t frames, AudioBufferList* /*ioData*/) {
    auto* probe = static_cast<Probe*>(refCon);
    AudioUnitRenderActionFlags otherFlags = 0;
    // A copy with the same contents, so only its address tells it from the callback's own stamp;
    // the refusal the test expects therefore rests on identity, not on the time inside.
    const AudioTimeStamp otherStamp = *stamp;
    // Two one-channel entries of 64 floats, 256 bytes each, so the list itself gives no reason to
    // refuse any of the cases.
    AudioBufferList list{2, {{1, sizeof probe->first, probe->first}, {1, sizeof probe->second, probe->second}}};
    probe->status = AudioUnitRender(probe->unit, probe->change == Change::Flags ? &otherFlags : flags,
                                    probe->change == Change::Stamp ? &otherStamp : stamp,
                                    probe->change == Change::Bus ? bus + 1 : bus,
                                    probe->change == Change::Frames ? frames - 1 : frames, &list);
    return probe->status;
}

// Constant over time but different per channel, so swapped channels would show up in the sample
// checks.
float one(uint64_t /*frame*/, uint32_t channel) { return channel == 0 ? 1.0f : 2.0f; }

// A unit of the fake set up by hand, its callback `renderOnce` on `probe`.
AudioUnit startedUnit(Probe* probe) {
    fake_audio_unit::Script script;
    script.bufferFrames = kFrames;
    script.signal = one;
    // Every case expects a render count of 1, so the record has to start over with this reset
    // before each unit is opened.
    fake_audio_unit::reset(script);
    ComponentDescription description{kAudioUnitType_Output, kAudioUnitSubType_HALOutput, kAudioUnitManufacturer_Apple,
                                     0, 0};
    AudioUnit unit = nullptr;
    EXPECT_EQ(OpenAComponent(FindNextComponent(nullptr, &description), &unit), noErr);
    const uint32_t on = 1;
    const uint32_t off = 0;
    AudioDeviceID device = 0;
    uint32_t size = sizeof device;
    // Everything but the rate stays zero, which leaves the sample layout unsaid.
    AudioStreamBasicDescription format{};
    format.mSampleRate = kAudioUnitSampleRate;
    const AURenderCallbackStruct callback{&renderOnce, probe};
    // Element 1 is the input side and element 0 the output side; 4 is the size of the uint32_t
    // switch.
    EXPECT_EQ(AudioUnitSetProperty(unit, kAudioOutputUnitProperty_EnableIO, kAudioUnitScope_Input, 1, &on, 4), noErr);
    EXPECT_EQ(AudioUnitSetProperty(unit, kAudioOutputUnitProperty_EnableIO, kAudioUnitScope_Output, 0, &off, 4), noErr);
    EXPECT_EQ(AudioHardwareGetProperty(kAudioHardwarePropertyDefaultInputDevice, &size, &device), noErr);
    EXPECT_EQ(AudioUnitSetProperty(unit, kAudioOutputUnitProperty_CurrentDevice, kAudioUnitScope_Global, 0, &device,
                                   sizeof device),
              noErr);
    EXPECT_EQ(
        AudioUnitSetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 1, &format, sizeof format),
        noErr);
    EXPECT_EQ(AudioUnitSetProperty(unit, kAudioOutputUnitProperty_SetInputCallback, kAudioUnitScope_Global, 1,
                                   &callback, sizeof callback),
              noErr);
    // Input, device, format and callback must all be set by now, or initialising answers
    // kAudioUnitErr_NotReady.
    EXPECT_EQ(AudioUnitInitialize(unit), noErr);
    EXPECT_EQ(AudioOutputUnitStart(unit), noErr);
    // Until this line renderOnce would render on a null unit, so no block may be delivered before
    // the function returns.
    probe->unit = unit;
    return unit;
}

TEST(UnitFront, ARenderPassesOnItsCallbacksOwnArguments) {
    struct Case {
        const char* name;
        Change change;
        OSStatus status;
    };
    const Case cases[] = {
        {"unchanged", Change::Nothing, noErr},
        {"other flags", Change::Flags, kAudioUnitErr_InvalidParameter},
        {"another time stamp", Change::Stamp, kAudioUnitErr_InvalidParameter},
        {"another bus", Change::Bus, kAudioUnitErr_InvalidParameter},
        {"fewer frames", Change::Frames, kAudioUnitErr_InvalidParameter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new probe for each case brings back the zeroed buffers. The unit's callback holds its
        // address, so it must outlive the delivery below.
        Probe probe;
        probe.change = c.change;
        startedUnit(&probe);
        EXPECT_EQ(fake_audio_unit::deliverBlock(kFrames), c.status);
        EXPECT_EQ(probe.status, c.status);
        // Only a render that was let through filled its entries.
        EXPECT_EQ(probe.first[0], c.status == noErr ? 1.0f : 0.0f);
        // The last sample of the second channel, to show that the whole block was filled and not
        // just its start.
        EXPECT_EQ(probe.second[kFrames - 1], c.status == noErr ? 2.0f : 0.0f);
        // A refused render counts as well: the figure is 1 in all five cases.
        EXPECT_EQ(fake_audio_unit::record().renders, 1u);
    }
}

TEST(UnitFront, ARenderOutsideTheCallbackIsRefused) {
    Probe probe;
    const AudioUnit unit = startedUnit(&probe);
    AudioUnitRenderActionFlags flags = 0;
    const AudioTimeStamp stamp{};
    AudioBufferList list{1, {{1, sizeof probe.first, probe.first}}};
    // The unit is started and the bus and frame count are those a callback would get, so what is
    // left to refuse is the missing callback.
    EXPECT_EQ(AudioUnitRender(unit, &flags, &stamp, 1, kFrames, &list), kAudioUnitErr_NotReady);
    EXPECT_EQ(AudioUnitRender(nullptr, &flags, &stamp, 1, kFrames, &list), kAudioUnitErr_InvalidUnit);
}

}  // namespace
