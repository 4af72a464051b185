// The rules of the audio unit layer, in one place: which component exists,
// which property is offered on which scope and element, the stream layout a
// unit reports, which client format it takes, what a render list must look
// like, and when a unit may be initialised. Every implementation (the live
// unit and the scripted fake) asks these functions, so no two of them can
// disagree about what a caller may do.
//
// Pure functions of their arguments: any thread, no allocation, no lock.
#pragma once

#include <cstdint>

#include "capture/unit/AudioUnit.h"

namespace audio_unit {

// True when `looking` asks for the one unit this layer offers (flags and
// mask are not matched).
bool describesInputUnit(const ComponentDescription* looking);

// The properties a caller may set, by property, scope and element.
enum class Setting {
    EnableInput,    // EnableIO, input scope, element 1
    DisableOutput,  // EnableIO, output scope, element 0
    CurrentDevice,  // global scope, element 0
    ClientFormat,   // StreamFormat, output scope, element 1
    InputCallback,  // SetInputCallback, global scope, element 0 or 1
    None,           // not offered: kAudioUnitErr_InvalidProperty
};
Setting settingAt(AudioUnitPropertyID property, AudioUnitScope scope, AudioUnitElement element);

// The properties a caller may read.
enum class Reading {
    DeviceFormat,   // StreamFormat, input scope, element 1
    ClientFormat,   // StreamFormat, output scope, element 1
    BufferFrames,   // global scope, element 0
    CurrentDevice,  // global scope, element 0
    None,
};
Reading readingAt(AudioUnitPropertyID property, AudioUnitScope scope, AudioUnitElement element);

// The EnableIO values: recording is 0 or 1; playing may only be switched
// off. Both fail with kAudioUnitErr_InvalidParameter otherwise.
OSStatus readEnableInput(const void* data, uint32_t size, bool* on);
OSStatus readDisableOutput(const void* data, uint32_t size);

// The layout every unit reports: packed 32-bit float, one channel per
// buffer entry, `channels` of them, at `rate`.
AudioStreamBasicDescription streamLayout(double rate, uint32_t channels);

// The client side takes 44100 Hz, from a device at 44100 Hz, and either the
// unit's own layout (any channel count) or nothing said about the layout
// (every field but the rate 0). noErr or kAudioUnitErr_FormatNotSupported.
OSStatus checkClientFormat(const AudioStreamBasicDescription& format, double deviceRate);

// A render list: at most kAudioBufferListCapacity entries, each one channel
// wide with room for `frames` floats. noErr, kAudioUnitErr_InvalidParameter
// or kAudioUnitErr_TooManyFrames.
OSStatus checkRenderList(const AudioBufferList* list, uint32_t frames);

// What set-up has done so far.
struct SetupState {
    bool inputEnabled = false;
    bool outputDisabled = false;
    bool deviceBound = false;
    bool clientFormatSet = false;
    AudioStreamBasicDescription clientFormat{};  // as set, once clientFormatSet
    AURenderCallbackStruct callback{};
    bool initialized = false;
};

// Initialising needs recording on, a device, the client format and a
// callback: noErr or kAudioUnitErr_NotReady.
OSStatus checkReadyToInitialize(const SetupState& state);

}  // namespace audio_unit
