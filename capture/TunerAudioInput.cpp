// VLAudioInput's operations and its render callback
// (capture/TunerAudioInput.h says why the file is named so).
#include "capture/TunerAudioInput.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "toolkit/Process.h"
#include "toolkit/StandardOutput.h"

namespace {

// Never ended with a line break: the next output simply continues the same
// line. Formatted on the stack and written without waiting, since the render
// callback reports here too.
void printAudioError(const char* operation, OSStatus status, int32_t line) {
    char text[128];
    const int size = std::snprintf(text, sizeof text, "CoreAudio Error %s %d line %d", operation,
                                   static_cast<int>(status), static_cast<int>(line));
    if (size > 0) {
        toolkit::standardOutput().write({text, std::min(static_cast<std::size_t>(size), sizeof text - 1)});
    }
}

int32_t failInitAudio(OSStatus status, int32_t line) {
    printAudioError("InitAudio", status, line);
    return -1;
}

// One zeroed one-channel block of `frames` floats. The allocation is not
// examined: a block that could not be had makes every render fail.
void setUpEntry(AudioBuffer& entry, uint32_t frames) {
    entry.mDataByteSize = frames * static_cast<uint32_t>(sizeof(float));
    entry.mNumberChannels = 1;
    entry.mData = std::calloc(frames, sizeof(float));
}

}  // namespace

int32_t VLAudioInput::InitAudio() {
    const edition::AudioErrorLines& lines = edition::kAudioErrorLines;

    ComponentDescription description{};
    description.componentType = kAudioUnitType_Output;
    description.componentSubType = kAudioUnitSubType_HALOutput;
    description.componentManufacturer = kAudioUnitManufacturer_Apple;
    description.componentFlags = 0;
    description.componentFlagsMask = 0;
    Component component = FindNextComponent(nullptr, &description);
    if (component == nullptr) {
        // The display thread is already running: end at once rather than run
        // static destructors under it.
        toolkit::exitProcess(-1);
    }
    // Not examined: a failed open leaves no unit, and the first setting reports it.
    OpenAComponent(component, &audioUnit);

    // Record from the input side.
    uint32_t enableIO = 1;
    OSStatus status = AudioUnitSetProperty(audioUnit, kAudioOutputUnitProperty_EnableIO, kAudioUnitScope_Input, 1,
                                           &enableIO, sizeof(enableIO));
    if (status != noErr) {
        return failInitAudio(status, lines.enableInput);
    }

    // Play nothing.
    enableIO = 0;
    status = AudioUnitSetProperty(audioUnit, kAudioOutputUnitProperty_EnableIO, kAudioUnitScope_Output, 0, &enableIO,
                                  sizeof(enableIO));
    if (status != noErr) {
        return failInitAudio(status, lines.disableOutput);
    }

    // The device the user chose as default input.
    AudioDeviceID inputDevice = 0;
    uint32_t size = sizeof(inputDevice);
    status = AudioHardwareGetProperty(kAudioHardwarePropertyDefaultInputDevice, &size, &inputDevice);
    if (status != noErr) {
        return failInitAudio(status, lines.defaultDevice);
    }

    // Record from it.
    status = AudioUnitSetProperty(audioUnit, kAudioOutputUnitProperty_CurrentDevice, kAudioUnitScope_Global, 0,
                                  &inputDevice, sizeof(inputDevice));
    if (status != noErr) {
        return failInitAudio(status, lines.currentDevice);
    }

    // Both descriptions start all zero.
    AudioStreamBasicDescription deviceFormat{};
    AudioStreamBasicDescription desiredFormat{};

    // The device side's format; only its rate is used.
    size = sizeof(deviceFormat);
    status = AudioUnitGetProperty(audioUnit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 1, &deviceFormat,
                                  &size);
    if (status != noErr) {
        return failInitAudio(status, lines.getFormat);
    }

    // The client side at the device's rate, nothing else said.
    desiredFormat.mSampleRate = deviceFormat.mSampleRate;
    status = AudioUnitSetProperty(audioUnit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 1, &desiredFormat,
                                  sizeof(desiredFormat));
    if (status != noErr) {
        return failInitAudio(status, lines.setFormat);
    }

    // Blocks arrive in AudioInputProc, with this object as its context.
    AURenderCallbackStruct input{};
    input.inputProc = AudioInputProc;
    input.inputProcRefCon = this;
    status = AudioUnitSetProperty(audioUnit, kAudioOutputUnitProperty_SetInputCallback, kAudioUnitScope_Global, 1,
                                  &input, sizeof(input));
    if (status != noErr) {
        return failInitAudio(status, lines.setCallback);
    }

    // Frames per block: no block brings more.
    uint32_t frames = 0;
    size = sizeof(frames);
    status =
        AudioUnitGetProperty(audioUnit, kAudioDevicePropertyBufferFrameSize, kAudioUnitScope_Global, 0, &frames, &size);
    if (status != noErr) {
        return failInitAudio(status, lines.bufferFrames);
    }

    // Two one-channel blocks, complete before the first callback can come.
    bufferList.mNumberBuffers = 2;
    setUpEntry(bufferList.mBuffers[0], frames);
    setUpEntry(bufferList.mBuffers[1], frames);

    // Make the unit ready to run with all of the above.
    status = AudioUnitInitialize(audioUnit);
    if (status != noErr) {
        return failInitAudio(status, lines.initialize);
    }

    // Callbacks may begin before this returns.
    status = AudioOutputUnitStart(audioUnit);
    if (status != noErr) {
        return failInitAudio(status, lines.start);
    }
    return 0;
}

OSStatus VLAudioInput::AudioInputProc(void* inRefCon, AudioUnitRenderActionFlags* ioActionFlags,
                                      const AudioTimeStamp* inTimeStamp, uint32_t inBusNumber, uint32_t inNumberFrames,
                                      AudioBufferList* /*ioData*/) {
    // The audio input this callback was registered with.
    auto* input = static_cast<VLAudioInput*>(inRefCon);

    // Every block is rendered, also those that are then dropped.
    const OSStatus status =
        AudioUnitRender(input->audioUnit, ioActionFlags, inTimeStamp, inBusNumber, inNumberFrames, &input->bufferList);

    // A failed render is reported and its block dropped.
    if (status != noErr) {
        printAudioError("AudioInputProc", status, edition::kAudioErrorLines.render);
        return -1;
    }

    // Drop while not writable, append while it fits, else hand off.
    capture::captureBlock(*input, static_cast<const float*>(input->bufferList.mBuffers[0].mData), inNumberFrames);
    return 0;
}
