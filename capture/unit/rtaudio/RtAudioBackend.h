// The RtAudio backend of the live unit: the fallback for JACK and ALSA.
//
// Device choice (RtAudioDevices.cpp): an input device is an RtAudio API and
// a device index, packed into one AudioDeviceID. The stream and its
// supervisor (RtAudioStream.cpp): a stream opened on such a device, 32-bit
// float at 44100 Hz, non-interleaved, kept going after a lost server.
//
// RtAudio 5.x throws RtAudioError before a stream is open and afterwards
// reports through an error callback; both become statuses here, and nothing
// is thrown out of these files. Only these files include RtAudio.
#pragma once

#include <RtAudio.h>

#include <memory>
#include <optional>

#include "capture/unit/AudioUnit.h"
#include "capture/unit/live/LiveUnit.h"

namespace rtaudio_backend {

// ---- Device choice ---------------------------------------------------------

AudioDeviceID packDevice(RtAudio::Api api, unsigned int index);
RtAudio::Api deviceApi(AudioDeviceID id);
unsigned int deviceIndex(AudioDeviceID id);

// True when `id` names a device of an API compiled into the library.
bool isDevice(AudioDeviceID id);

bool isCompiled(RtAudio::Api api);

// A library object on `api` that keeps its warnings to itself. May throw.
std::unique_ptr<RtAudio> makeAudio(RtAudio::Api api);

// The index of `api`'s default input device, if it has any input device.
std::optional<unsigned int> defaultInputOf(RtAudio::Api api);

// The default input device: the PulseAudio API's first, then that of the
// first other compiled API that has an input device.
// kAudioHardwareErr_NoInputDevice when none has one.
OSStatus findDefaultInputDevice(AudioDeviceID* out);

// ---- Stream and supervisor -------------------------------------------------

// A backend for `unit`, with no stream yet.
std::unique_ptr<live_unit::InputBackend> makeBackend(OpaqueAudioUnit* unit);

}  // namespace rtaudio_backend
