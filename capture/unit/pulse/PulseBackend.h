// The native backend of the live unit: a client of the sound server's own
// protocol, which PulseAudio and PipeWire's pipewire-pulse both serve. The
// first choice; the RtAudio backend is only for a machine where no such
// server answers.
//
// The server (PulseServer.cpp): one threaded main loop for the program's
// life, its thread the unit's audio thread; on it a new context for each try
// to reach the server, never starting a server. A start-up connects once:
// the context that found the default source is the one the stream records
// on. The stream (PulseStream.cpp): one record stream connected with no
// source name, so that the server moves it whenever the default source
// changes, monitors included; 32-bit float at 44100 Hz in two channels,
// whatever the source has (the server converts the rate, and gives a
// one-channel source on both), cut into blocks of kRequestedFrames. Every
// wait on the server is bounded on the monotonic clock. Only these files
// include libpulse.
#pragma once

#include <pulse/pulseaudio.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "capture/unit/AudioUnit.h"
#include "capture/unit/live/LiveUnit.h"

namespace pulse_backend {

// The one device this backend offers: whatever source is the server's
// default at the moment. Outside the range of the RtAudio backend's ids.
inline constexpr AudioDeviceID kDefaultSource = 0xFF000001;

// The stream's channels, for its whole life: the first is the one analysed.
inline constexpr uint32_t kStreamChannels = 2;

// The longest any one wait on the server may take: connecting, asking what
// its default source is, getting a stream recording.
inline constexpr std::chrono::milliseconds kServerWait{3000};

// ---- Statuses --------------------------------------------------------------
// This backend's own failures. Besides these it returns the layer's
// kAudioHardwareErr_NoInputDevice (the server has no source to record from)
// and kAudioUnitErr_StreamBroken (the server went away or did not answer in
// time).
inline constexpr OSStatus kPulseErr_NoServer = -10200;     // nobody listens: try another backend
inline constexpr OSStatus kPulseErr_OutOfMemory = -10201;  // no loop, context or stream could be made
inline constexpr OSStatus kPulseErr_Refused = -10202;      // the server refused or failed a request

// The status for the library's error number `error`.
OSStatus libraryStatus(int error);

// ---- The server and its default source -------------------------------------

// The program's one threaded main loop, started on first use and never
// stopped; null when none could be made. Any thread.
pa_threaded_mainloop* programLoop();

// Locks the program's loop for the life of the guard.
class LoopLock {
public:
    explicit LoopLock(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
    ~LoopLock() { pa_threaded_mainloop_unlock(loop_); }
    LoopLock(const LoopLock&) = delete;
    LoopLock& operator=(const LoopLock&) = delete;

private:
    pa_threaded_mainloop* loop_;
};

// One try to reach the server: a context on the program's loop.
class Context {
public:
    // Connects within kServerWait, with the loop not locked; null and a
    // status when no server answered: kPulseErr_NoServer when none
    // listens, another status for any other failure.
    static std::unique_ptr<Context> connect(OSStatus* status);
    // Disconnects; with the loop not locked.
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    pa_threaded_mainloop* loop() const { return loop_; }
    pa_context* get() const { return context_; }

    // With the loop locked: called on the loop's thread when the context
    // fails or ends; null for nobody.
    void setOnFailure(void (*onFailure)(void* userData), void* userData);

    // With the loop locked.
    bool failed() const;
    // With the loop locked: waits until `done` is true, the context fails, or
    // kServerWait has passed (on the monotonic clock). True when `done`.
    bool waitUntil(const std::function<bool()>& done);
    // With the loop locked: wakes a waitUntil.
    void signal() const { pa_threaded_mainloop_signal(loop_, 0); }

    // With the loop not locked: whether the server has a default source it
    // can record from; false too when it did not say in time.
    bool hasDefaultSource();

private:
    Context() = default;
    static void onState(pa_context* context, void* userData);

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    void (*onFailure_)(void*) = nullptr;
    void* failureData_ = nullptr;
};

// Asks the server for its default source, on a new context that the next
// open takes over. noErr with *out set to kDefaultSource;
// kAudioHardwareErr_NoInputDevice when the server has no source to record
// from; kPulseErr_NoServer when no server answered, and the caller may try
// another backend. Set-up thread.
OSStatus findDefaultSource(AudioDeviceID* out);

// Where the last try to reach the server went, and, when the try or a
// request on it failed, why: the system's words for a socket that could
// not be reached, the library's for anything else ("" for a server that
// did not answer in time). For the user, when audio cannot start.
struct ServerAttempt {
    std::string address;  // "unix:/run/user/1000/pulse/native", PULSE_SERVER's value; "" when unknown
    std::string reason;
};
ServerAttempt lastAttempt();

// With the loop locked: keeps what `context` tried, and why it failed with
// the library's error number `error` (0: it did not answer in time).
void noteAttempt(pa_context* context, int error);

// The context the last findDefaultSource connected, if still unclaimed.
// Set-up thread.
std::unique_ptr<Context> takeFoundContext();

// ---- Stream ----------------------------------------------------------------

std::unique_ptr<live_backend::InputBackend> makeBackend(OpaqueAudioUnit* unit);

}  // namespace pulse_backend
