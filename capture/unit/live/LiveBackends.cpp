// The live set of backends behind the front: the sound server's own
// protocol first (pulse/), RtAudio only where no such server answers (JACK,
// bare ALSA; rtaudio/). The device id says which backend a device is of.
#include <string>

#include "capture/unit/live/LiveUnit.h"
#include "capture/unit/pulse/PulseBackend.h"
#include "capture/unit/rtaudio/RtAudioBackend.h"

namespace live_backend {

namespace {

// Whether the last search for the default device went on to the fallback,
// no sound server having answered. Set-up thread.
bool fallbackTried = false;

}  // namespace

OSStatus beforeStep(Step /*step*/, const OpaqueAudioUnit* /*unit*/) { return noErr; }

OSStatus findDefaultInputDevice(AudioDeviceID* out) {
    const OSStatus status = pulse_backend::findDefaultSource(out);
    fallbackTried = status == pulse_backend::kPulseErr_NoServer;
    return fallbackTried ? rtaudio_backend::findDefaultInputDevice(out) : status;
}

std::unique_ptr<InputBackend> makeBackend(AudioDeviceID device, OpaqueAudioUnit* unit) {
    if (device == pulse_backend::kDefaultSource) {
        return pulse_backend::makeBackend(unit);
    }
    return rtaudio_backend::isDevice(device) ? rtaudio_backend::makeBackend(unit) : nullptr;
}

live_unit::StartFailure describeFailure(Step /*step*/, OSStatus status) {
    using live_unit::StartCause;
    const pulse_backend::ServerAttempt server = pulse_backend::lastAttempt();
    switch (status) {
        case kAudioHardwareErr_NoInputDevice:
        case pulse_backend::kPulseErr_NoServer:
            if (fallbackTried || status == pulse_backend::kPulseErr_NoServer) {
                return {server.address.empty() ? StartCause::NoServerNoFallback : StartCause::NoServer, server.address,
                        server.reason};
            }
            return {StartCause::NoInputDevice, server.address, {}};
        case kAudioUnitErr_FormatNotSupported:
            return {StartCause::RateRefused, {}, {}};
        case kAudioUnitErr_StreamBroken:
            if (!fallbackTried) {
                return {StartCause::ServerTimeout, server.address, {}};
            }
            break;
        case pulse_backend::kPulseErr_Refused:
            return {StartCause::ServerRefused, server.address, server.reason};
        case pulse_backend::kPulseErr_OutOfMemory:
            return {StartCause::OutOfMemory, {}, server.reason};
        default:
            break;
    }
    if (status <= kAudioUnitErr_LibraryBase && status > kAudioUnitErr_LibraryBase - 100) {
        return {
            StartCause::Other,
            {},
            "the audio library failed (RtAudio error type " + std::to_string(kAudioUnitErr_LibraryBase - status) + ")"};
    }
    return {StartCause::Other, {}, "the audio layer failed with status " + std::to_string(status)};
}

}  // namespace live_backend
