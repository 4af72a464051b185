/*
 * Judges what a caller asks of a unit without touching the unit itself. A property request first
 * goes through settingAt or readingAt, which turn property, scope and element into one enum value,
 * with None for combinations that are not offered. The value sent with a setting is then judged by
 * the EnableIO readers or checkClientFormat, which measures it against streamLayout.
 * checkReadyToInitialize looks at the state gathered from those settings, and checkRenderList at
 * the buffers handed in for a render.
 */
#include "capture/unit/UnitRules.h"

#include "capture/unit/PropertyData.h"

namespace audio_unit {

bool describesInputUnit(const ComponentDescription* looking) {
    return looking != nullptr && looking->componentType == kAudioUnitType_Output &&
           looking->componentSubType == kAudioUnitSubType_HALOutput &&
           looking->componentManufacturer == kAudioUnitManufacturer_Apple;
}

Setting settingAt(AudioUnitPropertyID property, AudioUnitScope scope, AudioUnitElement element) {
    switch (property) {
        case kAudioOutputUnitProperty_EnableIO:
            // Element 1 is the input side and element 0 the output side, so EnableIO on output
            // scope, element 1 ends as None.
            if (scope == kAudioUnitScope_Input && element == 1) {
                return Setting::EnableInput;
            }
            if (scope == kAudioUnitScope_Output && element == 0) {
                return Setting::DisableOutput;
            }
            return Setting::None;
        case kAudioOutputUnitProperty_CurrentDevice:
            return scope == kAudioUnitScope_Global && element == 0 ? Setting::CurrentDevice : Setting::None;
        case kAudioUnitProperty_StreamFormat:
            // Only the client side can be set.
            return scope == kAudioUnitScope_Output && element == 1 ? Setting::ClientFormat : Setting::None;
        case kAudioOutputUnitProperty_SetInputCallback:
            return scope == kAudioUnitScope_Global && element <= 1 ? Setting::InputCallback : Setting::None;
        default:
            return Setting::None;
    }
}

// EnableIO and the input callback can be set but not read, so they fall to None here; the buffer
// frame size is the reverse.
Reading readingAt(AudioUnitPropertyID property, AudioUnitScope scope, AudioUnitElement element) {
    switch (property) {
        case kAudioUnitProperty_StreamFormat:
            if (element != 1) {
                return Reading::None;
            }
            if (scope == kAudioUnitScope_Input) {
                return Reading::DeviceFormat;
            }
            return scope == kAudioUnitScope_Output ? Reading::ClientFormat : Reading::None;
        case kAudioDevicePropertyBufferFrameSize:
            return scope == kAudioUnitScope_Global && element == 0 ? Reading::BufferFrames : Reading::None;
        case kAudioOutputUnitProperty_CurrentDevice:
            return scope == kAudioUnitScope_Global && element == 0 ? Reading::CurrentDevice : Reading::None;
        default:
            return Reading::None;
    }
}

// Writes `on` only on success, so a refused value such as 2 leaves the caller's flag as it was.
OSStatus readEnableInput(const void* data, uint32_t size, bool* on) {
    uint32_t value = 0;
    if (!readValue(data, size, &value) || value > 1) {
        return kAudioUnitErr_InvalidParameter;
    }
    *on = value == 1;
    return noErr;
}

OSStatus readDisableOutput(const void* data, uint32_t size) {
    uint32_t value = 0;
    // This layer plays nothing.
    if (!readValue(data, size, &value) || value != 0) {
        return kAudioUnitErr_InvalidParameter;
    }
    return noErr;
}

AudioStreamBasicDescription streamLayout(double rate, uint32_t channels) {
    AudioStreamBasicDescription format{};
    format.mSampleRate = rate;
    format.mFormatID = kAudioFormatLinearPCM;
    format.mFormatFlags = kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked | kAudioFormatFlagIsNonInterleaved;
    // Non-interleaved sizes count one channel only: two channels still give 4 bytes per frame, not
    // 8.
    format.mBytesPerPacket = sizeof(float);
    format.mFramesPerPacket = 1;
    format.mBytesPerFrame = sizeof(float);
    format.mChannelsPerFrame = channels;
    format.mBitsPerChannel = 32;
    return format;
}

OSStatus checkClientFormat(const AudioStreamBasicDescription& format, double deviceRate) {
    // An exact comparison, with no tolerance: 44100.5 is refused on either side.
    if (format.mSampleRate != kAudioUnitSampleRate || deviceRate != kAudioUnitSampleRate) {
        return kAudioUnitErr_FormatNotSupported;
    }
    // The rate is copied so that only the other fields decide the match.
    AudioStreamBasicDescription unspecified{};
    unspecified.mSampleRate = format.mSampleRate;
    // Any channel count: the entries are one channel each.
    const AudioStreamBasicDescription own = streamLayout(format.mSampleRate, format.mChannelsPerFrame);
    return format == unspecified || format == own ? noErr : kAudioUnitErr_FormatNotSupported;
}

OSStatus checkRenderList(const AudioBufferList* list, uint32_t frames) {
    // The count must be checked first, because it bounds the walk over the entries. An empty list
    // passes.
    if (list == nullptr || list->mNumberBuffers > kAudioBufferListCapacity) {
        return kAudioUnitErr_InvalidParameter;
    }
    // Widened before multiplying: in 32 bits, 0x40000000 frames would wrap to 0 bytes and every
    // entry would seem large enough.
    const uint64_t bytes = uint64_t{frames} * sizeof(float);
    for (uint32_t i = 0; i < list->mNumberBuffers; ++i) {
        const AudioBuffer& entry = list->mBuffers[i];
        if (entry.mNumberChannels != 1 || entry.mData == nullptr) {
            return kAudioUnitErr_InvalidParameter;
        }
        if (entry.mDataByteSize < bytes) {
            return kAudioUnitErr_TooManyFrames;
        }
    }
    return noErr;
}

// outputDisabled and initialized are not consulted, so a unit that is already initialised passes
// too.
OSStatus checkReadyToInitialize(const SetupState& state) {
    const bool ready =
        state.inputEnabled && state.deviceBound && state.clientFormatSet && state.callback.inputProc != nullptr;
    return ready ? noErr : kAudioUnitErr_NotReady;
}

}  // namespace audio_unit
