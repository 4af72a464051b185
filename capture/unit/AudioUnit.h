// The audio unit layer: the small audio input API that VLAudioInput calls.
//
// A program finds the input unit, opens it, sets it up with properties,
// initialises and starts it; from then on the unit calls the registered
// input callback once per block, on its audio thread, and the callback pulls
// the block with AudioUnitRender. There is no close: the unit lives until the
// process ends.
//
// One front implements every function declared here, over one of two sets
// of backends, and a program links exactly one (see
// capture/unit/CMakeLists.txt):
//   fretlume_audio_unit_live - live input from the desktop's sound server,
//                              always 32-bit float at 44100 Hz;
//   fretlume_audio_unit_fake - scripted blocks, signals and failures for
//                              tests (capture/unit/FakeAudioUnit.h).
// The front follows the rules in capture/unit/UnitRules.h.
//
// Threads: everything but AudioUnitRender is called on one set-up thread.
// AudioUnitRender is called only from inside the input callback, on the
// unit's audio thread. No function throws; failures are statuses.
#pragma once

#include <cstdint>

// ---- Basic types -----------------------------------------------------------

// Result of every call: 0 for success, anything else for a failure.
using OSStatus = int32_t;
inline constexpr OSStatus noErr = 0;

using AudioUnitPropertyID = uint32_t;
using AudioUnitScope = uint32_t;
using AudioUnitElement = uint32_t;
using AudioHardwarePropertyID = uint32_t;
// Identifies an input device; 0 is never a device.
using AudioDeviceID = uint32_t;
using AudioUnitRenderActionFlags = uint32_t;

// Opaque handles; each implementation defines what they point to.
struct OpaqueAudioComponent;
struct OpaqueAudioUnit;
using Component = OpaqueAudioComponent*;
using AudioUnit = OpaqueAudioUnit*;

// What FindNextComponent looks for. Flags and mask are carried but not matched.
struct ComponentDescription {
    uint32_t componentType;
    uint32_t componentSubType;
    uint32_t componentManufacturer;
    uint32_t componentFlags;
    uint32_t componentFlagsMask;
};

// One entry of a buffer list: `mDataByteSize` bytes at `mData`, holding
// `mNumberChannels` interleaved channels (this layer renders one per entry).
struct AudioBuffer {
    uint32_t mNumberChannels;
    uint32_t mDataByteSize;
    void* mData;
};

// Room for this many entries. The input renders two one-channel entries;
// the room is declared here so that no entry lies outside its array.
inline constexpr uint32_t kAudioBufferListCapacity = 2;

// `mNumberBuffers` entries in use, at most kAudioBufferListCapacity.
struct AudioBufferList {
    uint32_t mNumberBuffers;
    AudioBuffer mBuffers[kAudioBufferListCapacity];
};

// A stream format: the sample rate in Hz, then eight 32-bit fields. All zero
// means "nothing said"; a client format that leaves every field but the rate
// at zero takes the unit's own sample layout.
struct AudioStreamBasicDescription {
    double mSampleRate;
    uint32_t mFormatID;
    uint32_t mFormatFlags;
    uint32_t mBytesPerPacket;
    uint32_t mFramesPerPacket;
    uint32_t mBytesPerFrame;
    uint32_t mChannelsPerFrame;
    uint32_t mBitsPerChannel;
    uint32_t mReserved;

    // Field by field: the rate is a double, so comparing the bytes would
    // tell -0.0 from 0.0 and call a NaN rate equal to itself.
    bool operator==(const AudioStreamBasicDescription&) const = default;
};
static_assert(sizeof(AudioStreamBasicDescription) == 40, "the stream format is 40 bytes");

// Where a block lies in the stream. mSampleTime counts frames since the start.
struct AudioTimeStamp {
    double mSampleTime;
    uint64_t mHostTime;
    uint32_t mFlags;
    uint32_t mReserved;
};
inline constexpr uint32_t kAudioTimeStampSampleTimeValid = 1u << 0;

// The input callback: one call per input block on the unit's audio thread,
// one call at a time. inRefCon is the registered context; ioData is null.
using AURenderCallback = OSStatus (*)(void* inRefCon, AudioUnitRenderActionFlags* ioActionFlags,
                                      const AudioTimeStamp* inTimeStamp, uint32_t inBusNumber, uint32_t inNumberFrames,
                                      AudioBufferList* ioData);

struct AURenderCallbackStruct {
    AURenderCallback inputProc;
    void* inputProcRefCon;
};

// ---- Constants -------------------------------------------------------------

// The one unit this layer offers: the hardware input/output unit.
inline constexpr uint32_t kAudioUnitType_Output = 0x61756F75;         // 'auou'
inline constexpr uint32_t kAudioUnitSubType_HALOutput = 0x6168616C;   // 'ahal'
inline constexpr uint32_t kAudioUnitManufacturer_Apple = 0x6170706C;  // 'appl'

inline constexpr AudioUnitScope kAudioUnitScope_Global = 0;
inline constexpr AudioUnitScope kAudioUnitScope_Input = 1;
inline constexpr AudioUnitScope kAudioUnitScope_Output = 2;

// Unit properties, with the scope and element each is offered on:
//   EnableIO         uint32_t 0/1; input scope element 1 (record, must be 1),
//                    output scope element 0 (play, must be 0: no output here).
//   CurrentDevice    AudioDeviceID; global scope, element 0.
//   StreamFormat     AudioStreamBasicDescription; read on input scope element 1
//                    (the device side), set on output scope element 1 (the
//                    client side: 44100 Hz, 32-bit float, one channel per entry).
//   SetInputCallback AURenderCallbackStruct; global scope, element 1 or 0.
//   BufferFrameSize  uint32_t, read only: frames per block, no block is longer;
//                    global scope, element 0.
inline constexpr AudioUnitPropertyID kAudioUnitProperty_StreamFormat = 8;
inline constexpr AudioUnitPropertyID kAudioOutputUnitProperty_CurrentDevice = 2000;
inline constexpr AudioUnitPropertyID kAudioOutputUnitProperty_EnableIO = 2003;
inline constexpr AudioUnitPropertyID kAudioOutputUnitProperty_SetInputCallback = 2005;
inline constexpr AudioUnitPropertyID kAudioDevicePropertyBufferFrameSize = 0x6673697A;  // 'fsiz'

// Hardware property: the default input device, an AudioDeviceID (read only).
inline constexpr AudioHardwarePropertyID kAudioHardwarePropertyDefaultInputDevice = 0x64496E20;  // 'dIn '

// Formats this layer reports and accepts: linear PCM, float, packed, one
// channel per buffer entry.
inline constexpr uint32_t kAudioFormatLinearPCM = 0x6C70636D;  // 'lpcm'
inline constexpr uint32_t kAudioFormatFlagIsFloat = 1u << 0;
inline constexpr uint32_t kAudioFormatFlagIsPacked = 1u << 3;
inline constexpr uint32_t kAudioFormatFlagIsNonInterleaved = 1u << 5;

// The only rate this layer delivers; the sound server converts to it.
inline constexpr double kAudioUnitSampleRate = 44100.0;

// ---- Statuses --------------------------------------------------------------
// Negative, so that an error line shows them as negative decimal numbers.
inline constexpr OSStatus kAudioUnitErr_InvalidParameter = -50;       // null pointer, wrong size, bad value
inline constexpr OSStatus kAudioUnitErr_InvalidUnit = -10001;         // no unit (an open that failed)
inline constexpr OSStatus kAudioUnitErr_InvalidProperty = -10002;     // not offered on that scope/element
inline constexpr OSStatus kAudioUnitErr_NotReady = -10003;            // called out of order
inline constexpr OSStatus kAudioUnitErr_FormatNotSupported = -10004;  // another rate or sample layout
inline constexpr OSStatus kAudioHardwareErr_NoInputDevice = -10005;   // no sound server, no input device
inline constexpr OSStatus kAudioHardwareErr_BadDevice = -10006;       // the identifier names no input device
inline constexpr OSStatus kAudioUnitErr_TooManyFrames = -10007;       // more frames than an entry holds
inline constexpr OSStatus kAudioUnitErr_StreamBroken = -10008;        // the audio library lost the stream
// A failure reported by RtAudio itself: this base minus the library's own
// error kind (0 .. 10), so -10100 .. -10110.
inline constexpr OSStatus kAudioUnitErr_LibraryBase = -10100;
// The native backend's own failures, -10200 and on, are named in
// capture/unit/pulse/PulseBackend.h.

// ---- Calls -----------------------------------------------------------------

// The first component after `aComponent` (null: from the start) that matches
// type, subtype and manufacturer; null when there is none.
Component FindNextComponent(Component aComponent, ComponentDescription* looking);

// Opens an instance of `component` into *instance. On failure *instance is
// set to null, so the next call on it fails with kAudioUnitErr_InvalidUnit.
OSStatus OpenAComponent(Component component, AudioUnit* instance);

OSStatus AudioUnitSetProperty(AudioUnit unit, AudioUnitPropertyID property, AudioUnitScope scope,
                              AudioUnitElement element, const void* inData, uint32_t inDataSize);

// *ioDataSize: room at outData on entry, bytes written on return.
OSStatus AudioUnitGetProperty(AudioUnit unit, AudioUnitPropertyID property, AudioUnitScope scope,
                              AudioUnitElement element, void* outData, uint32_t* ioDataSize);

// *ioPropertyDataSize: room at outPropertyData on entry, bytes written on return.
OSStatus AudioHardwareGetProperty(AudioHardwarePropertyID property, uint32_t* ioPropertyDataSize,
                                  void* outPropertyData);

// Prepares the unit: needs recording enabled, a device, the client format
// and the input callback.
OSStatus AudioUnitInitialize(AudioUnit unit);

// Starts the callbacks; the first may arrive before this returns.
OSStatus AudioOutputUnitStart(AudioUnit unit);

// Ends the callbacks: when it returns, no callback runs and none will until
// the next start. The program never stops its unit; tests do, to read what
// the callback left behind.
OSStatus AudioOutputUnitStop(AudioUnit unit);

// Only inside the input callback, with that callback's frame count: fills
// each of ioData's entries with inNumberFrames samples of one channel
// (entry i: channel i; entries beyond the device's channels get silence).
// Every entry must be one channel wide with room for inNumberFrames floats.
// Allocates nothing, takes no lock, prints nothing.
OSStatus AudioUnitRender(AudioUnit unit, AudioUnitRenderActionFlags* ioActionFlags, const AudioTimeStamp* inTimeStamp,
                         uint32_t inOutputBusNumber, uint32_t inNumberFrames, AudioBufferList* ioData);
