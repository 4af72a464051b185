// Device choice on RtAudio 5.2.
//
// The default input device is the sound server's default source, found
// through RtAudio's PulseAudio API; when that API has no input device, the
// first other compiled API that has one.
#include <algorithm>
#include <vector>

#include "capture/unit/rtaudio/RtAudioBackend.h"

namespace rtaudio_backend {

namespace {

// The device identifier packs the API above the device index; never 0.
constexpr uint32_t kIndexBits = 24;
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;

}  // namespace

AudioDeviceID packDevice(RtAudio::Api api, unsigned int index) {
    return (static_cast<uint32_t>(api) << kIndexBits) | (index & kIndexMask);
}
RtAudio::Api deviceApi(AudioDeviceID id) { return static_cast<RtAudio::Api>(id >> kIndexBits); }
unsigned int deviceIndex(AudioDeviceID id) { return id & kIndexMask; }

bool isCompiled(RtAudio::Api api) {
    std::vector<RtAudio::Api> apis;
    RtAudio::getCompiledApi(apis);
    return std::find(apis.begin(), apis.end(), api) != apis.end();
}

bool isDevice(AudioDeviceID id) {
    const uint32_t api = id >> kIndexBits;
    return id != 0 && api != RtAudio::UNSPECIFIED && api < RtAudio::NUM_APIS && isCompiled(deviceApi(id));
}

std::unique_ptr<RtAudio> makeAudio(RtAudio::Api api) {
    auto audio = std::make_unique<RtAudio>(api);
    // RtAudio writes its warnings to stderr unless told not to.
    audio->showWarnings(false);
    return audio;
}

// Prefers the device the API marks as default input, then the one it names
// as default, then the first with an input channel.
std::optional<unsigned int> defaultInputOf(RtAudio::Api api) {
    try {
        auto audio = makeAudio(api);
        if (audio->getCurrentApi() != api) {
            return std::nullopt;
        }
        const unsigned int count = audio->getDeviceCount();
        std::optional<unsigned int> firstWithInput;
        for (unsigned int i = 0; i < count && i <= kIndexMask; ++i) {
            const RtAudio::DeviceInfo info = audio->getDeviceInfo(i);
            if (!info.probed || info.inputChannels == 0) {
                continue;
            }
            if (info.isDefaultInput) {
                return i;
            }
            if (!firstWithInput) {
                firstWithInput = i;
            }
        }
        const unsigned int named = audio->getDefaultInputDevice();
        if (named < count && named <= kIndexMask && audio->getDeviceInfo(named).inputChannels > 0) {
            return named;
        }
        return firstWithInput;
    } catch (...) {
        return std::nullopt;
    }
}

OSStatus findDefaultInputDevice(AudioDeviceID* out) {
    std::vector<RtAudio::Api> order;
    if (isCompiled(RtAudio::LINUX_PULSE)) {
        order.push_back(RtAudio::LINUX_PULSE);
    }
    std::vector<RtAudio::Api> compiled;
    RtAudio::getCompiledApi(compiled);
    for (RtAudio::Api api : compiled) {
        if (api != RtAudio::LINUX_PULSE && api != RtAudio::RTAUDIO_DUMMY) {
            order.push_back(api);
        }
    }
    for (RtAudio::Api api : order) {
        if (const auto index = defaultInputOf(api)) {
            *out = packDevice(api, *index);
            return noErr;
        }
    }
    return kAudioHardwareErr_NoInputDevice;
}

}  // namespace rtaudio_backend
