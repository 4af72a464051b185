// The live set of backends behind the front: the sound server's own
// protocol first (pulse/), RtAudio only where no such server answers (JACK,
// bare ALSA; rtaudio/). The device id says which backend a device is of.
#include "capture/unit/live/LiveUnit.h"
#include "capture/unit/pulse/PulseBackend.h"
#include "capture/unit/rtaudio/RtAudioBackend.h"

namespace live_backend {

OSStatus beforeStep(Step /*step*/, const OpaqueAudioUnit* /*unit*/) { return noErr; }

OSStatus findDefaultInputDevice(AudioDeviceID* out) {
    const OSStatus status = pulse_backend::findDefaultSource(out);
    return status == pulse_backend::kPulseErr_NoServer ? rtaudio_backend::findDefaultInputDevice(out) : status;
}

std::unique_ptr<InputBackend> makeBackend(AudioDeviceID device, OpaqueAudioUnit* unit) {
    if (device == pulse_backend::kDefaultSource) {
        return pulse_backend::makeBackend(unit);
    }
    return rtaudio_backend::isDevice(device) ? rtaudio_backend::makeBackend(unit) : nullptr;
}

}  // namespace live_backend
