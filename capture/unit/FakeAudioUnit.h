// A scripted stand-in for the sound server, for tests: a set of backends
// behind the same front as the live one (capture/unit/live/LiveUnit.h), so
// every call a test makes is checked by the same code as in the program.
//
// It has no thread of its own: a test plays the audio thread by calling
// deliverBlock, which hands one block to the front, which runs the
// registered input callback once, synchronously. The script chooses whether
// a unit exists, the device it reports (rate, channels, block size), the
// signal it renders, and a failure at any one call or at any number of
// renders. A call the layer does not offer is counted in
// Record::unexpectedCalls and fails with kAudioUnitErr_InvalidProperty.
//
// Threads: reset, record and failRenders on the test's thread while no
// deliverBlock runs; deliverBlock from one thread at a time. deliverBlock
// allocates nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "capture/unit/AudioUnit.h"
#include "capture/unit/live/LiveUnit.h"

namespace fake_audio_unit {

// The calls, named after what each one does (LiveUnit.h).
using Call = live_backend::Step;

// Sample `frame` (counted from the first delivered frame) of `channel`.
using Signal = float (*)(uint64_t frame, uint32_t channel);

struct Script {
    bool unitExists = true;       // false: FindNextComponent finds none
    OSStatus openStatus = noErr;  // non-zero: OpenAComponent fails, leaving no unit
    std::optional<Call> failAt;   // this call fails with failStatus and changes nothing
    OSStatus failStatus = kAudioUnitErr_InvalidParameter;
    AudioDeviceID defaultDevice = 0x4649;
    double deviceRate = kAudioUnitSampleRate;
    uint32_t deviceChannels = 2;  // entries beyond these render silence
    uint32_t bufferFrames = 512;  // reported frames per block; deliverBlock may not exceed it
    Signal signal = nullptr;      // null: silence
};

// What the code under test did to the unit since the last reset.
struct Record {
    // Set-up calls in order, failed ones included (finding and opening the
    // unit and calls not offered are not listed).
    std::vector<Call> calls;
    uint32_t unexpectedCalls = 0;
    bool opened = false;
    bool inputEnabled = false;
    bool outputDisabled = false;
    AudioDeviceID currentDevice = 0;
    AudioStreamBasicDescription clientFormat{};
    AURenderCallbackStruct callback{};
    bool initialized = false;
    bool started = false;
    uint64_t renders = 0;  // AudioUnitRender calls, failed ones included
    uint64_t framesDelivered = 0;
    const AudioBufferList* lastRenderList = nullptr;
};

// A fresh script: no unit opened, nothing recorded, no render failures
// pending. Units opened before stay (units are never freed) but are no
// longer delivered to.
void reset(const Script& script = {});

const Record& record();

// Plays the audio thread: one block of `frames` frames of the script's
// signal to the front, which runs the registered callback on the calling
// thread. Returns the callback's result, or kAudioUnitErr_NotReady (without
// calling back) when the unit is not started or `frames` exceeds the block
// size.
OSStatus deliverBlock(uint32_t frames);

// The next `count` renders fail with `status` and fill nothing.
void failRenders(uint32_t count, OSStatus status);

}  // namespace fake_audio_unit
