// The unit's insides: the unit calls (LiveUnit.cpp, the front) and the
// backends that carry its stream. Two sets of backends sit behind the one
// front, and a program links one set:
//   the live set (LiveBackends.cpp)  the native sound-server client (pulse/),
//                                    then the RtAudio fallback (rtaudio/)
//   the scripted fake (FakeAudioUnit.cpp, for tests)
//
// The front does everything the caller sees, by the rules of
// capture/unit/UnitRules.h; a backend opens, starts, stops and reconnects
// one input stream. One supervisor per unit (below) brings a lost stream
// back by asking its backend to reconnect.
//
// What the front guarantees a backend:
//   - open is called on the set-up thread, before any start, at most once
//     per backend; a backend whose open failed is destroyed unused.
//   - start, stop and reconnect are called only with the supervisor's lock
//     held, so never two at once; start and stop alternate, start first.
//   - reconnect is called only on the supervisor's thread, only while the
//     unit is meant to run, and only after the backend reported its stream
//     lost (streamLost) and a retry interval has passed since.
//   - deliverBlock runs the input callback on the calling thread and
//     returns at once while a stop is under way; the block it is handed is
//     read only during the call.
//   - the block size and channel count reported by open are what the caller
//     set its buffers up for; the front refuses renders of other sizes.
//
// What each backend must check and do:
//   - open: the device is its own (kAudioHardwareErr_BadDevice otherwise);
//     the stream runs at 44100 Hz with blocks of at most kMaxBlockFrames and
//     one or two channels. Rate and block size hold for the unit's life,
//     across reconnects too (a stream that cannot keep them fails with
//     kAudioUnitErr_FormatNotSupported), and channel 0 is always the
//     input's first channel.
//   - its audio thread hands every block to deliverBlock, one at a time,
//     allocating nothing and taking no lock the set-up thread may hold long.
//   - a stream that is gone (server lost, stream killed) is reported once
//     with streamLost, after at most one block with a failed status (the
//     program reports the failed read); nothing is delivered after it until
//     a reconnect succeeds.
//   - stop returns only when no callback runs and none will until the next
//     start.
//   - every wait on a library or server is bounded; nothing is thrown.
//   - a backend whose stream can never be lost says so (canLoseStream), and
//     its unit then has no supervisor thread.
//
// Lifetime: a unit is never freed (the program keeps it until it exits). Its
// backend is chosen when the device is set and is replaced only before the
// unit is initialised, so never while a stream runs. The supervisor's
// thread starts at the first start, holds the unit (not the backend) until
// the process ends, and reaches the backend only with the lock held.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "capture/unit/AudioUnit.h"
#include "capture/unit/LiveAudioUnit.h"
#include "capture/unit/UnitRules.h"
#include "capture/unit/live/Block.h"

namespace live_backend {

class InputBackend {
public:
    virtual ~InputBackend() = default;
    // Opens, without starting, a stream on `device` at 44100 Hz, asking for
    // kRequestedFrames per block. Set-up thread.
    virtual OSStatus open(AudioDeviceID device, StreamShape* shape) = 0;
    // Starts the callbacks (the first may come before this returns).
    virtual OSStatus start() = 0;
    // Ends the callbacks.
    virtual OSStatus stop() = 0;
    // One try to get a lost stream recording again, with the same shape:
    // what is left of the lost one is let go first.
    virtual OSStatus reconnect() = 0;
    // For diagnostics: "pulse", or "rtaudio/<api>".
    virtual std::string name() const = 0;
    // False for a stream that nothing outside can end (the scripted fake's).
    virtual bool canLoseStream() const { return true; }
};

// A backend could not start a thread it cannot record without (the sound
// server's client loop): the system refused it, `error` the error number it
// gave (0 when the library that starts the thread gives none). Kept for
// live_unit::refusedThread. Set-up thread.
void threadRefused(const char* name, int error);

// The calls of the front, as the set of backends sees them.
enum class Step {
    FindUnit,       // FindNextComponent
    Open,           // OpenAComponent
    EnableInput,    // EnableIO on the input scope, element 1
    DisableOutput,  // EnableIO on the output scope, element 0
    DefaultDevice,  // the hardware's default input device
    CurrentDevice,  // the unit bound to a device
    GetFormat,      // a stream format read
    SetFormat,      // the client side's stream format set
    SetCallback,    // the input callback registered
    BufferFrames,   // frames per block read
    Initialize,
    Start,
    Unoffered,  // a property or scope the layer does not offer
};

// Brings a lost stream back: sleeps until the backend reports a loss, then
// asks it every kRetryInterval, while the unit is meant to run, to
// reconnect, until a try succeeds.
class Supervisor {
public:
    // Each try against an absent server is one refused connection.
    static constexpr std::chrono::seconds kRetryInterval{1};

    // Set-up thread. Starts `backend` (or, when its stream was lost while
    // stopped, leaves the next try to the thread) and the thread itself,
    // once. Without a thread the unit still records; it only cannot come
    // back after a loss, and the next start tries again.
    OSStatus start(InputBackend* backend);
    // Set-up thread.
    OSStatus stop();
    // Audio thread: the stream is gone. Allocates nothing, takes no lock.
    void streamLost() noexcept;

private:
    void watch();

    std::mutex lock_;  // held around every start, stop and reconnect
    InputBackend* backend_ = nullptr;
    bool running_ = false;
    bool watching_ = false;  // the thread exists
    // Raised by the audio thread, lowered by the thread as it tries. A
    // 32-bit word, so raising it wakes the thread with one futex call.
    std::atomic<uint32_t> lost_{0};
};

}  // namespace live_backend

struct OpaqueAudioUnit {
    // Set-up thread.
    audio_unit::SetupState setup;
    std::unique_ptr<live_backend::InputBackend> backend;
    AudioDeviceID device = 0;
    live_backend::StreamShape shape;
    bool running = false;
    live_backend::Supervisor supervisor;

    // Audio thread, during one callback: the block and the arguments the
    // callback was given, which its render must pass on unchanged.
    const live_backend::BlockView* block = nullptr;
    bool inCallback = false;
    AudioUnitRenderActionFlags callbackFlags = 0;
    AudioTimeStamp callbackStamp{};
    double sampleTime = 0.0;
    // What the renders were asked, for diagnostics: every render call, failed
    // ones included, and the last list rendered into.
    uint64_t renders = 0;
    const AudioBufferList* lastRenderList = nullptr;

    // Stopping: a callback marks itself busy before it looks at stopRequested,
    // and the stopping thread sets stopRequested before it waits for busy to
    // clear; so either the callback sees the request or the stop sees it busy.
    std::atomic<bool> busy{false};
    std::atomic<bool> stopRequested{false};
};

namespace live_backend {

// Runs the unit's input callback on one block, unless a stop is under way.
// Returns the callback's result (noErr when no callback ran); a block with
// a failed status fails its render. Audio thread; allocates nothing, takes
// no lock.
OSStatus deliverBlock(OpaqueAudioUnit* unit, const BlockView& block) noexcept;

// The backend's stream is gone: wakes the unit's supervisor. Audio thread.
inline void streamLost(OpaqueAudioUnit* unit) noexcept { unit->supervisor.streamLost(); }

// ---- The set of backends: defined once in each set (see the top) ----------

// Asked before the front takes `step` on `unit` (null before there is one):
// another status than noErr fails the step with that status, and the front
// does nothing of it (FindUnit: no unit is found). The live set lets every
// step through; the fake fails the one its script names.
OSStatus beforeStep(Step step, const OpaqueAudioUnit* unit);

// What a failed `step` that returned `status` means to the user, in the
// terms of the set's backends (see live_unit::StartFailure). Set-up thread.
live_unit::StartFailure describeFailure(Step step, OSStatus status);

// The default input device, over the set's backends in the order they are
// preferred. Set-up thread.
OSStatus findDefaultInputDevice(AudioDeviceID* out);

// A backend, not yet open, for `device`; null when the set has no such
// device. Set-up thread.
std::unique_ptr<InputBackend> makeBackend(AudioDeviceID device, OpaqueAudioUnit* unit);

}  // namespace live_backend
