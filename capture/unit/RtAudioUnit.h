// What only the RtAudio implementation of the audio unit layer offers.
#pragma once

#include <string>

#include "capture/unit/AudioUnit.h"

namespace rtaudio_unit {

// The short name of the audio library API the unit records through ("pulse",
// "alsa", "jack", ...), or "" before a device is bound. For diagnostics and
// tests; set-up thread only.
std::string apiName(AudioUnit unit);

}  // namespace rtaudio_unit
