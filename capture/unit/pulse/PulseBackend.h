// The native backend of the live unit: a client of the sound server's own
// protocol, which PulseAudio and PipeWire's pipewire-pulse both serve. The
// first choice; the RtAudio backend is only for a machine where no such
// server answers.
//
// The server and its default source (PulseServer.cpp): a connection is a
// threaded main loop with a context on it, connected within a bounded time
// and never starting a server. The stream and its supervisor
// (PulseStream.cpp): one record stream connected with no source name, so
// that the server moves it whenever the default source changes, monitors
// included; 32-bit float at 44100 Hz (the server converts), cut into blocks
// of kRequestedFrames. Every wait on the server is bounded. Only these files
// include libpulse.
#pragma once

#include <pulse/pulseaudio.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "capture/unit/AudioUnit.h"
#include "capture/unit/live/LiveUnit.h"

namespace pulse_backend {

// The one device this backend offers: whatever source is the server's
// default at the moment. Outside the range of the RtAudio backend's ids.
inline constexpr AudioDeviceID kDefaultSource = 0xFF000001;

// The longest any one wait on the server may take: connecting, asking what
// its default source is, getting a stream recording.
inline constexpr std::chrono::milliseconds kServerWait{3000};

// ---- The server and its default source -------------------------------------

// A threaded main loop with a context connected to the server. Its thread
// is the unit's audio thread once a stream records on it.
class Connection {
public:
    // Connects within kServerWait; null when no server answered (the
    // status says how: kAudioHardwareErr_NoInputDevice when none listens,
    // a library status for any other failure).
    static std::unique_ptr<Connection> open(OSStatus* status);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    pa_threaded_mainloop* loop() const { return loop_; }
    pa_context* context() const { return context_; }

    // With the loop locked: waits until `done` is true, the context fails, or
    // kServerWait has passed. True when `done`.
    bool waitUntil(const std::function<bool()>& done);

    // Set-up thread, with the loop not locked (it locks it): the channel
    // count of the server's default source (at most 2), or nullopt when it
    // has none or did not say in time.
    std::optional<uint32_t> defaultSourceChannels();

    // With the loop locked: wakes a waitUntil.
    void signal() { pa_threaded_mainloop_signal(loop_, 0); }

    bool failed() const;

private:
    Connection() = default;

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
};

// Locks a connection's loop for the life of the guard.
class LoopLock {
public:
    explicit LoopLock(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
    ~LoopLock() { pa_threaded_mainloop_unlock(loop_); }
    LoopLock(const LoopLock&) = delete;
    LoopLock& operator=(const LoopLock&) = delete;

private:
    pa_threaded_mainloop* loop_;
};

// Asks the server for its default source. nullopt: no server answered, and
// the caller may try another backend. Otherwise noErr with *out set to
// kDefaultSource, or kAudioHardwareErr_NoInputDevice when the server has no
// source to record from.
std::optional<OSStatus> findDefaultSource(AudioDeviceID* out);

OSStatus libraryStatus(int error);

// ---- Stream and supervisor -------------------------------------------------

std::unique_ptr<live_unit::InputBackend> makeBackend(OpaqueAudioUnit* unit);

}  // namespace pulse_backend
