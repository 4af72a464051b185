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

// The thread the unit could not record without, when the system refused it
// one ("" otherwise), and the system's words for why. Audio start-up then
// fails, and this says it was for want of a thread, not of a sound server.
// Set-up thread only.
struct RefusedThread {
    std::string name;
    std::string reason;
};
RefusedThread refusedThread();

}  // namespace live_unit
