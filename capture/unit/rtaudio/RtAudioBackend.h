// The RtAudio backend of the live unit: the fallback for JACK and ALSA.
//
// Device choice (RtAudioDevices.cpp): an input device is an RtAudio API and
// the number the library names the device by (its index on RtAudio 5, its
// id on RtAudio 6), packed into one AudioDeviceID. The stream
// (RtAudioStream.cpp): a stream opened on such a device, 32-bit float at
// 44100 Hz, non-interleaved, opened anew on each reconnect after a lost
// server.
//
// Whether the library throws (RtAudio 5) or returns its errors (RtAudio 6),
// and whichever it reports through an error callback, every failure becomes
// a status here, and nothing is thrown out of these files. The calls that
// differ between the versions are in RtAudioCompat.h. Only these files
// include RtAudio.
#pragma once

#include <memory>
#include <optional>

#include "capture/unit/AudioUnit.h"
#include "capture/unit/live/LiveUnit.h"
#include "capture/unit/rtaudio/RtAudioCompat.h"

namespace rtaudio_backend {

// ---- Device choice ---------------------------------------------------------

AudioDeviceID packDevice(RtAudio::Api api, unsigned int number);
RtAudio::Api deviceApi(AudioDeviceID id);
unsigned int deviceNumber(AudioDeviceID id);

// True when `id` names a device of an API compiled into the library.
bool isDevice(AudioDeviceID id);

bool isCompiled(RtAudio::Api api);

// The number of `api`'s default input device, if it has any input device.
std::optional<unsigned int> defaultInputOf(RtAudio::Api api);

// The default input device of the first compiled API, other than the
// PulseAudio one, that has an input device.
// kAudioHardwareErr_NoInputDevice when none has one.
OSStatus findDefaultInputDevice(AudioDeviceID* out);

// ---- Stream -------------------------------------------------

// A backend for `unit`, with no stream yet.
std::unique_ptr<live_backend::InputBackend> makeBackend(OpaqueAudioUnit* unit);

}  // namespace rtaudio_backend
