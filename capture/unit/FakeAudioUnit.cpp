#include "capture/unit/FakeAudioUnit.h"
#include "capture/unit/PropertyData.h"
#include "capture/unit/UnitRules.h"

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

using audio_unit::Reading;
using audio_unit::Setting;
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
    if (!unitState.script.unitExists || aComponent != nullptr) {
        return nullptr;
    }
    return audio_unit::describesInputUnit(looking) ? &component : nullptr;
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
    if (rec.initialized) {
        return kAudioUnitErr_NotReady;  // set-up is over
    }
    OSStatus status = noErr;
    switch (audio_unit::settingAt(property, scope, element)) {
    case Setting::EnableInput: {
        if (scriptedFailure(Call::EnableInput, &status)) {
            return status;
        }
        bool on = false;
        status = audio_unit::readEnableInput(inData, inDataSize, &on);
        if (status == noErr) {
            rec.inputEnabled = on ? 1 : 0;
        }
        return status;
    }
    case Setting::DisableOutput:
        if (scriptedFailure(Call::DisableOutput, &status)) {
            return status;
        }
        status = audio_unit::readDisableOutput(inData, inDataSize);
        if (status == noErr) {
            rec.outputEnabled = 0;
        }
        return status;
    case Setting::CurrentDevice: {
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
    case Setting::ClientFormat: {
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
        status = audio_unit::checkClientFormat(format, unitState.script.deviceRate);
        if (status != noErr) {
            return status;
        }
        rec.clientFormat = format;
        unitState.clientFormatSet = true;
        return noErr;
    }
    case Setting::InputCallback: {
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
    case Setting::None:
        break;
    }
    return unexpected();
}

OSStatus AudioUnitGetProperty(AudioUnit unit, AudioUnitPropertyID property, AudioUnitScope scope,
                              AudioUnitElement element, void* outData, uint32_t* ioDataSize) {
    if (!isOurs(unit)) {
        return kAudioUnitErr_InvalidUnit;
    }
    OSStatus status = noErr;
    const Reading reading = audio_unit::readingAt(property, scope, element);
    switch (reading) {
    case Reading::DeviceFormat:
    case Reading::ClientFormat:
        if (scriptedFailure(Call::GetFormat, &status)) {
            return status;
        }
        if (!unitState.deviceBound) {
            return kAudioUnitErr_NotReady;
        }
        return writeValue(audio_unit::streamLayout(unitState.script.deviceRate,
                                                   reading == Reading::DeviceFormat ? unitState.script.deviceChannels
                                                                                    : 1),
                          outData, ioDataSize);
    case Reading::BufferFrames:
        if (scriptedFailure(Call::BufferFrames, &status)) {
            return status;
        }
        if (!unitState.deviceBound) {
            return kAudioUnitErr_NotReady;
        }
        return writeValue(unitState.script.bufferFrames, outData, ioDataSize);
    case Reading::CurrentDevice:
        return writeValue(unitState.record.currentDevice, outData, ioDataSize);
    case Reading::None:
        break;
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
    audio_unit::SetupState setup;
    setup.inputEnabled = rec.inputEnabled == 1;
    setup.deviceBound = unitState.deviceBound;
    setup.clientFormatSet = unitState.clientFormatSet;
    setup.callback = rec.callback;
    status = audio_unit::checkReadyToInitialize(setup);
    if (status != noErr) {
        return status;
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
    if (ioData != nullptr && ioData->mNumberBuffers <= kAudioBufferListCapacity) {
        rec.lastRenderList = ioData;
    }
    const OSStatus listStatus = audio_unit::checkRenderList(ioData, inNumberFrames);
    if (listStatus != noErr) {
        return listStatus;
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
