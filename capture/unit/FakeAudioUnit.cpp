#include "capture/unit/FakeAudioUnit.h"
#include "capture/unit/PropertyData.h"

#include <cstring>

struct OpaqueAudioComponent {};

struct OpaqueAudioUnit {
    fake_audio_unit::Script script;
    fake_audio_unit::Record record;
    bool deviceBound = false;
    bool clientFormatSet = false;
    uint32_t failingRenders = 0;
    OSStatus renderFailure = noErr;
    // The callback in progress, so a render can check what it was given.
    bool inCallback = false;
    const AudioUnitRenderActionFlags* callbackFlags = nullptr;
    const AudioTimeStamp* callbackStamp = nullptr;
    uint32_t callbackFrames = 0;
};

namespace {

using fake_audio_unit::Call;
using fake_audio_unit::Record;

OpaqueAudioComponent component;
// Static storage: a unit that outlives every test, as the program's does.
OpaqueAudioUnit unitState;
bool unitOpen = false;

constexpr uint32_t kInputBus = 1;

bool isOurs(AudioUnit unit) { return unit == &unitState && unitOpen; }

// Records `call`; true when the script makes it fail.
bool scriptedFailure(Call call, OSStatus* status) {
    unitState.record.calls.push_back(call);
    if (unitState.script.failAt == call) {
        *status = unitState.script.failStatus;
        return true;
    }
    return false;
}

OSStatus unexpected() {
    ++unitState.record.unexpectedCalls;
    return kAudioUnitErr_InvalidProperty;
}

using audio_unit::readValue;
using audio_unit::writeValue;

AudioStreamBasicDescription deviceFormat() {
    AudioStreamBasicDescription format{};
    format.mSampleRate = unitState.script.deviceRate;
    format.mFormatID = kAudioFormatLinearPCM;
    format.mFormatFlags = kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked | kAudioFormatFlagIsNonInterleaved;
    format.mBytesPerPacket = sizeof(float);
    format.mFramesPerPacket = 1;
    format.mBytesPerFrame = sizeof(float);
    format.mChannelsPerFrame = unitState.script.deviceChannels;
    format.mBitsPerChannel = 32;
    return format;
}

// As the real unit: 44100 Hz only, with the unit's own layout or none said.
bool acceptableClientFormat(const AudioStreamBasicDescription& format) {
    if (format.mSampleRate != kAudioUnitSampleRate || unitState.script.deviceRate != kAudioUnitSampleRate) {
        return false;
    }
    AudioStreamBasicDescription unspecified{};
    unspecified.mSampleRate = format.mSampleRate;
    AudioStreamBasicDescription own = deviceFormat();
    own.mChannelsPerFrame = format.mChannelsPerFrame;
    return format == unspecified || format == own;
}

}  // namespace

namespace fake_audio_unit {

void reset(const Script& script) {
    unitState.script = script;
    unitState.record = Record{};
    unitState.deviceBound = false;
    unitState.clientFormatSet = false;
    unitState.failingRenders = 0;
    unitState.renderFailure = noErr;
    unitState.inCallback = false;
    unitOpen = false;
}

const Record& record() { return unitState.record; }

void failRenders(uint32_t count, OSStatus status) {
    unitState.failingRenders = count;
    unitState.renderFailure = status;
}

OSStatus deliverBlock(uint32_t frames) {
    Record& rec = unitState.record;
    if (!rec.started || frames > unitState.script.bufferFrames || rec.callback.inputProc == nullptr) {
        return kAudioUnitErr_NotReady;
    }
    AudioUnitRenderActionFlags flags = 0;
    const AudioTimeStamp stamp{static_cast<double>(rec.framesDelivered), 0, kAudioTimeStampSampleTimeValid, 0};
    unitState.inCallback = true;
    unitState.callbackFlags = &flags;
    unitState.callbackStamp = &stamp;
    unitState.callbackFrames = frames;
    const OSStatus status = rec.callback.inputProc(rec.callback.inputProcRefCon, &flags, &stamp, kInputBus, frames,
                                                   nullptr);
    unitState.inCallback = false;
    rec.framesDelivered += frames;
    return status;
}

}  // namespace fake_audio_unit

Component FindNextComponent(Component aComponent, ComponentDescription* looking) {
    if (!unitState.script.unitExists || aComponent != nullptr || looking == nullptr) {
        return nullptr;
    }
    const bool matches = looking->componentType == kAudioUnitType_Output &&
                         looking->componentSubType == kAudioUnitSubType_HALOutput &&
                         looking->componentManufacturer == kAudioUnitManufacturer_Apple;
    return matches ? &component : nullptr;
}

OSStatus OpenAComponent(Component aComponent, AudioUnit* instance) {
    if (instance == nullptr) {
        return kAudioUnitErr_InvalidParameter;
    }
    *instance = nullptr;
    if (aComponent != &component) {
        return kAudioUnitErr_InvalidParameter;
    }
    if (unitState.script.openStatus != noErr) {
        return unitState.script.openStatus;
    }
    unitOpen = true;
    unitState.record.opened = true;
    *instance = &unitState;
    return noErr;
}

OSStatus AudioHardwareGetProperty(AudioHardwarePropertyID property, uint32_t* ioPropertyDataSize,
                                  void* outPropertyData) {
    if (property != kAudioHardwarePropertyDefaultInputDevice) {
        return unexpected();
    }
    OSStatus status = noErr;
    if (scriptedFailure(Call::DefaultDevice, &status)) {
        return status;
    }
    return writeValue(unitState.script.defaultDevice, outPropertyData, ioPropertyDataSize);
}

OSStatus AudioUnitSetProperty(AudioUnit unit, AudioUnitPropertyID property, AudioUnitScope scope,
                              AudioUnitElement element, const void* inData, uint32_t inDataSize) {
    if (!isOurs(unit)) {
        return kAudioUnitErr_InvalidUnit;
    }
    Record& rec = unitState.record;
    OSStatus status = noErr;
    if (property == kAudioOutputUnitProperty_EnableIO && scope == kAudioUnitScope_Input && element == 1) {
        if (scriptedFailure(Call::EnableInput, &status)) {
            return status;
        }
        uint32_t on = 0;
        if (!readValue(inData, inDataSize, &on) || on > 1) {
            return kAudioUnitErr_InvalidParameter;
        }
        rec.inputEnabled = on;
        return noErr;
    }
    if (property == kAudioOutputUnitProperty_EnableIO && scope == kAudioUnitScope_Output && element == 0) {
        if (scriptedFailure(Call::DisableOutput, &status)) {
            return status;
        }
        uint32_t on = 0;
        if (!readValue(inData, inDataSize, &on) || on != 0) {
            return kAudioUnitErr_InvalidParameter;
        }
        rec.outputEnabled = on;
        return noErr;
    }
    if (property == kAudioOutputUnitProperty_CurrentDevice && scope == kAudioUnitScope_Global && element == 0) {
        if (scriptedFailure(Call::CurrentDevice, &status)) {
            return status;
        }
        AudioDeviceID device = 0;
        if (!readValue(inData, inDataSize, &device)) {
            return kAudioUnitErr_InvalidParameter;
        }
        if (device != unitState.script.defaultDevice) {
            return kAudioHardwareErr_BadDevice;
        }
        rec.currentDevice = device;
        unitState.deviceBound = true;
        return noErr;
    }
    if (property == kAudioUnitProperty_StreamFormat && scope == kAudioUnitScope_Output && element == 1) {
        if (scriptedFailure(Call::SetFormat, &status)) {
            return status;
        }
        AudioStreamBasicDescription format{};
        if (!readValue(inData, inDataSize, &format)) {
            return kAudioUnitErr_InvalidParameter;
        }
        if (!unitState.deviceBound) {
            return kAudioUnitErr_NotReady;
        }
        if (!acceptableClientFormat(format)) {
            return kAudioUnitErr_FormatNotSupported;
        }
        rec.clientFormat = format;
        unitState.clientFormatSet = true;
        return noErr;
    }
    if (property == kAudioOutputUnitProperty_SetInputCallback && scope == kAudioUnitScope_Global && element <= 1) {
        if (scriptedFailure(Call::SetCallback, &status)) {
            return status;
        }
        AURenderCallbackStruct callback{};
        if (!readValue(inData, inDataSize, &callback)) {
            return kAudioUnitErr_InvalidParameter;
        }
        rec.callback = callback;
        return noErr;
    }
    return unexpected();
}

OSStatus AudioUnitGetProperty(AudioUnit unit, AudioUnitPropertyID property, AudioUnitScope scope,
                              AudioUnitElement element, void* outData, uint32_t* ioDataSize) {
    if (!isOurs(unit)) {
        return kAudioUnitErr_InvalidUnit;
    }
    OSStatus status = noErr;
    if (property == kAudioUnitProperty_StreamFormat && scope == kAudioUnitScope_Input && element == 1) {
        if (scriptedFailure(Call::GetFormat, &status)) {
            return status;
        }
        if (!unitState.deviceBound) {
            return kAudioUnitErr_NotReady;
        }
        return writeValue(deviceFormat(), outData, ioDataSize);
    }
    if (property == kAudioDevicePropertyBufferFrameSize && scope == kAudioUnitScope_Global && element == 0) {
        if (scriptedFailure(Call::BufferFrames, &status)) {
            return status;
        }
        if (!unitState.deviceBound) {
            return kAudioUnitErr_NotReady;
        }
        return writeValue(unitState.script.bufferFrames, outData, ioDataSize);
    }
    return unexpected();
}

OSStatus AudioUnitInitialize(AudioUnit unit) {
    if (!isOurs(unit)) {
        return kAudioUnitErr_InvalidUnit;
    }
    OSStatus status = noErr;
    if (scriptedFailure(Call::Initialize, &status)) {
        return status;
    }
    Record& rec = unitState.record;
    if (rec.inputEnabled != 1 || !unitState.deviceBound || !unitState.clientFormatSet ||
        rec.callback.inputProc == nullptr) {
        return kAudioUnitErr_NotReady;
    }
    rec.initialized = true;
    return noErr;
}

OSStatus AudioOutputUnitStart(AudioUnit unit) {
    if (!isOurs(unit)) {
        return kAudioUnitErr_InvalidUnit;
    }
    OSStatus status = noErr;
    if (scriptedFailure(Call::Start, &status)) {
        return status;
    }
    if (!unitState.record.initialized) {
        return kAudioUnitErr_NotReady;
    }
    unitState.record.started = true;
    return noErr;
}

OSStatus AudioOutputUnitStop(AudioUnit unit) {
    if (!isOurs(unit)) {
        return kAudioUnitErr_InvalidUnit;
    }
    unitState.record.started = false;
    return noErr;
}

OSStatus AudioUnitRender(AudioUnit unit, AudioUnitRenderActionFlags* ioActionFlags, const AudioTimeStamp* inTimeStamp,
                         uint32_t inOutputBusNumber, uint32_t inNumberFrames, AudioBufferList* ioData) {
    Record& rec = unitState.record;
    ++rec.renders;
    if (!isOurs(unit)) {
        return kAudioUnitErr_InvalidUnit;
    }
    if (!unitState.inCallback) {
        return kAudioUnitErr_NotReady;
    }
    if (ioActionFlags != unitState.callbackFlags || inTimeStamp != unitState.callbackStamp ||
        inOutputBusNumber != kInputBus || inNumberFrames != unitState.callbackFrames) {
        ++rec.renderArgumentMismatches;
    }
    if (ioData == nullptr || ioData->mNumberBuffers > kAudioBufferListCapacity) {
        return kAudioUnitErr_InvalidParameter;
    }
    rec.lastRenderList = ioData;
    const uint64_t bytes = uint64_t{inNumberFrames} * sizeof(float);
    for (uint32_t i = 0; i < ioData->mNumberBuffers; ++i) {
        const AudioBuffer& entry = ioData->mBuffers[i];
        if (entry.mNumberChannels != 1 || entry.mData == nullptr) {
            return kAudioUnitErr_InvalidParameter;
        }
        if (entry.mDataByteSize < bytes) {
            return kAudioUnitErr_TooManyFrames;
        }
    }
    if (unitState.failingRenders > 0) {
        --unitState.failingRenders;
        return unitState.renderFailure;
    }
    const fake_audio_unit::Signal signal = unitState.script.signal;
    for (uint32_t i = 0; i < ioData->mNumberBuffers; ++i) {
        auto* samples = static_cast<float*>(ioData->mBuffers[i].mData);
        const bool hasChannel = i < unitState.script.deviceChannels && signal != nullptr;
        for (uint32_t j = 0; j < inNumberFrames; ++j) {
            samples[j] = hasChannel ? signal(rec.framesDelivered + j, i) : 0.0f;
        }
    }
    return noErr;
}
