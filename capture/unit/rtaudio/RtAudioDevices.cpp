// Device choice on RtAudio 5.2 and 6.
//
// The fallback for a machine where no server of the sound server's own
// protocol answers: the default input device of the first compiled API that
// has one. RtAudio's PulseAudio API is never asked: the native backend
// speaks to such servers, and there is none here.
#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "capture/unit/rtaudio/RtAudioBackend.h"
#include "toolkit/Threads.h"

namespace {

// The first line ALSA's library had to say while the default device was
// looked for, kept for the one line said when none was found.
std::atomic<bool> keepingAlsaWords{false};
std::mutex alsaWordsLock;
std::string alsaWords;

// ALSA's error handler: silent. Runs on whichever thread called into the
// library, the audio thread too, so it only ever tries the lock.
extern "C" void quietAlsaError(const char* /*file*/, int /*line*/, const char* /*function*/, int error,
                               const char* format, ...) {  // NOLINT(cert-dcl50-cpp): ALSA's handler type
    if (!keepingAlsaWords.load(std::memory_order_acquire)) {
        return;
    }
    const std::unique_lock<std::mutex> hold(alsaWordsLock, std::try_to_lock);
    if (!hold.owns_lock() || !alsaWords.empty()) {
        return;
    }
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    alsaWords = text;
    if (error != 0 && alsaWords.find(snd_strerror(error)) == std::string::npos) {
        alsaWords += std::string(": ") + snd_strerror(error);
    }
}

}  // namespace

namespace rtaudio_compat {

void silenceAlsaLibrary() {
    static std::once_flag installed;
    std::call_once(installed, [] { snd_lib_error_set_handler(&quietAlsaError); });
}

}  // namespace rtaudio_compat

namespace rtaudio_backend {

namespace {

// What was tried, one API after another, and why each gave no device: the
// one line said in place of the libraries' own.
void reportNoFallbackDevice(const std::vector<RtAudio::Api>& tried, const std::string& alsaSaid) {
    std::string line = "no sound server answered, and no input device could be opened in its place either (";
    for (std::size_t i = 0; i < tried.size(); ++i) {
        line += (i == 0 ? "" : "; ") + RtAudio::getApiDisplayName(tried[i]) + ": ";
        line += tried[i] == RtAudio::LINUX_ALSA && !alsaSaid.empty() ? alsaSaid : "no input device";
    }
    line += tried.empty() ? "no fallback compiled in)" : ")";
    toolkit::sayOnStandardError(line);
}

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
    rtaudio_compat::silenceAlsaLibrary();
    {
        const std::lock_guard<std::mutex> hold(alsaWordsLock);
        alsaWords.clear();
    }
    keepingAlsaWords.store(true, std::memory_order_release);
    for (RtAudio::Api api : order) {
        if (const auto number = defaultInputOf(api)) {
            keepingAlsaWords.store(false, std::memory_order_release);
            *out = packDevice(api, *number);
            return noErr;
        }
    }
    keepingAlsaWords.store(false, std::memory_order_release);
    std::string said;
    {
        const std::lock_guard<std::mutex> hold(alsaWordsLock);
        said = alsaWords;
    }
    reportNoFallbackDevice(order, said);
    return kAudioHardwareErr_NoInputDevice;
}

}  // namespace rtaudio_backend
