// Device choice on RtAudio 5.2 and 6.
//
// The fallback for a machine where no server of the sound server's own
// protocol answers: the default input device of the first compiled API that
// has one. RtAudio's PulseAudio API is never asked: the native backend
// speaks to such servers, and there is none here.
#include <algorithm>
#include <vector>

#include "capture/unit/rtaudio/RtAudioBackend.h"

namespace rtaudio_backend {

namespace {

// The device identifier packs the API above the device number; never 0.
// RtAudio 6 counts its ids up from a small start, one for each device found.
constexpr uint32_t kNumberBits = 24;
constexpr uint32_t kNumberMask = (1u << kNumberBits) - 1;

}  // namespace

AudioDeviceID packDevice(RtAudio::Api api, unsigned int number) {
    return (static_cast<uint32_t>(api) << kNumberBits) | (number & kNumberMask);
}
RtAudio::Api deviceApi(AudioDeviceID id) { return static_cast<RtAudio::Api>(id >> kNumberBits); }
unsigned int deviceNumber(AudioDeviceID id) { return id & kNumberMask; }

bool isCompiled(RtAudio::Api api) {
    std::vector<RtAudio::Api> apis;
    RtAudio::getCompiledApi(apis);
    return std::find(apis.begin(), apis.end(), api) != apis.end();
}

bool isDevice(AudioDeviceID id) {
    const uint32_t api = id >> kNumberBits;
    return id != 0 && api != RtAudio::UNSPECIFIED && api < RtAudio::NUM_APIS && isCompiled(deviceApi(id));
}

// Prefers the device the API marks as default input, then the one it names
// as default, then the first with an input channel.
std::optional<unsigned int> defaultInputOf(RtAudio::Api api) {
    try {
        auto audio = rtaudio_compat::makeAudio(api);
        if (audio->getCurrentApi() != api) {
            return std::nullopt;
        }
        const std::vector<unsigned int> devices = rtaudio_compat::deviceNumbers(*audio);
        std::optional<unsigned int> firstWithInput;
        for (const unsigned int number : devices) {
            if (number > kNumberMask) {
                continue;
            }
            const RtAudio::DeviceInfo info = audio->getDeviceInfo(number);
            if (!rtaudio_compat::isDescribed(info) || info.inputChannels == 0) {
                continue;
            }
            if (info.isDefaultInput) {
                return number;
            }
            if (!firstWithInput) {
                firstWithInput = number;
            }
        }
        const unsigned int named = audio->getDefaultInputDevice();
        if (named <= kNumberMask && rtaudio_compat::hasDevice(devices, named) &&
            audio->getDeviceInfo(named).inputChannels > 0) {
            return named;
        }
        return firstWithInput;
    } catch (...) {
        return std::nullopt;
    }
}

OSStatus findDefaultInputDevice(AudioDeviceID* out) {
    std::vector<RtAudio::Api> order;
    std::vector<RtAudio::Api> compiled;
    RtAudio::getCompiledApi(compiled);
    for (RtAudio::Api api : compiled) {
        if (api != RtAudio::LINUX_PULSE && api != RtAudio::RTAUDIO_DUMMY) {
            order.push_back(api);
        }
    }
    for (RtAudio::Api api : order) {
        if (const auto number = defaultInputOf(api)) {
            *out = packDevice(api, *number);
            return noErr;
        }
    }
    return kAudioHardwareErr_NoInputDevice;
}

}  // namespace rtaudio_backend
