// What only the live implementation of the audio unit layer offers.
#pragma once

#include <string>

#include "capture/unit/AudioUnit.h"

namespace live_unit {

// The backend the unit records through: "pulse" for the sound server's own
// protocol, "rtaudio/<api>" ("rtaudio/jack", "rtaudio/alsa", ...) for the
// fallback; "" before a device is bound. For diagnostics and tests; set-up
// thread only.
std::string backendName(AudioUnit unit);

}  // namespace live_unit
