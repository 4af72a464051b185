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
    bool stackRefused = false;  // for want of memory for its stack (toolkit::ThreadStart)
};
RefusedThread refusedThread();

// Why the last audio start-up call failed, in terms a user can act on: what
// the unit saw at the failing call, kept for whoever explains the failure.
enum class StartCause {
    None,                // nothing has failed
    NoServer,            // no sound server answered at `address` (`reason`: the
                         // system's words), and the fallback had no device either
    NoServerNoFallback,  // the same, where no address is known
    NoInputDevice,       // the server at `address` answered but has no input device
    RateRefused,         // the input device refused 44100 Hz
    ServerTimeout,       // the server at `address` took the connection, but did
                         // not answer in time
    ServerRefused,       // the server refused the recording (`reason`: its words)
    OutOfMemory,         // the system refused the memory for the connection to
                         // the sound server (`reason`: the system's words)
    Other,               // anything else (`reason`: a technical message)
};
struct StartFailure {
    StartCause cause = StartCause::None;
    std::string address;
    std::string reason;
};
// Set-up thread only.
StartFailure startFailure();

}  // namespace live_unit
