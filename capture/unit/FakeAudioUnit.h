// A scripted stand-in for the audio unit layer, for tests.
//
// It offers the same calls as the RtAudio unit (capture/unit/AudioUnit.h), on
// one unit per process, with no thread of its own: a test plays the audio
// thread by calling deliverBlock, which runs the registered input callback
// once, synchronously. The script chooses whether a unit exists, the device
// the unit reports (rate, channels, block size), the signal it renders, and a
// failure at any one set-up call or at any number of renders.
//
// It is as strict as the real unit about property, scope, element and data
// size, so a set-up that passes here passes there; a call it does not offer
// is counted in Record::unexpectedCalls and fails with
// kAudioUnitErr_InvalidProperty.
//
// Threads: reset, record and failRenders on the test's thread while no
// deliverBlock runs; deliverBlock from one thread at a time. deliverBlock
// allocates nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "capture/unit/AudioUnit.h"

namespace fake_audio_unit {

// The set-up calls, named after what each one does.
enum class Call {
    EnableInput,    // EnableIO on the input scope, element 1
    DisableOutput,  // EnableIO on the output scope, element 0
    DefaultDevice,  // the hardware's default input device
    CurrentDevice,  // the unit bound to a device
    GetFormat,      // the device side's stream format read
    SetFormat,      // the client side's stream format set
    SetCallback,    // the input callback registered
    BufferFrames,   // frames per block read
    Initialize,
    Start,
};

// Sample `frame` (counted from the first delivered frame) of `channel`.
using Signal = float (*)(uint64_t frame, uint32_t channel);

struct Script {
    bool unitExists = true;               // false: FindNextComponent finds none
    OSStatus openStatus = noErr;          // non-zero: OpenAComponent fails, leaving no unit
    std::optional<Call> failAt;           // this call fails with failStatus and changes nothing
    OSStatus failStatus = kAudioUnitErr_InvalidParameter;
    AudioDeviceID defaultDevice = 0x4649;
    double deviceRate = kAudioUnitSampleRate;
    uint32_t deviceChannels = 2;          // entries beyond these render silence
    uint32_t bufferFrames = 512;          // reported frames per block; deliverBlock may not exceed it
    Signal signal = nullptr;              // null: silence
};

// What the code under test did to the unit.
struct Record {
    std::vector<Call> calls;  // recognised set-up calls in order, failed ones included
    uint32_t unexpectedCalls = 0;
    bool opened = false;
    uint32_t inputEnabled = 0xFFFFFFFF;   // last value set, all ones while never set
    uint32_t outputEnabled = 0xFFFFFFFF;
    AudioDeviceID currentDevice = 0;
    AudioStreamBasicDescription clientFormat{};
    AURenderCallbackStruct callback{};
    bool initialized = false;
    bool started = false;
    uint64_t renders = 0;                 // AudioUnitRender calls, failed ones included
    uint64_t framesDelivered = 0;
    const AudioBufferList* lastRenderList = nullptr;
    // Renders whose flags, time stamp, bus or frame count were not the
    // callback's own, passed on unchanged.
    uint32_t renderArgumentMismatches = 0;
};

// A fresh unit: not opened, nothing recorded, no render failures pending.
void reset(const Script& script = {});

const Record& record();

// Plays the audio thread: one input callback with a block of `frames` frames,
// running the registered callback on the calling thread. Returns the
// callback's result, or kAudioUnitErr_NotReady (without calling back) when
// the unit is not started or `frames` exceeds the block size.
OSStatus deliverBlock(uint32_t frames);

// The next `count` renders fail with `status` and fill nothing.
void failRenders(uint32_t count, OSStatus status);

}  // namespace fake_audio_unit
