// Named detached threads and the timed sleep.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <thread>

namespace toolkit {

// What became of a thread start: started, or refused by the system with the
// error number pthread_create gave (EAGAIN under a task limit).
struct ThreadStart {
    int error = 0;
    // Refused for want of memory for the thread's stack (an address-space
    // limit), not for want of a task: pthread_create says EAGAIN for both.
    bool stackRefused = false;

    bool started() const { return error == 0; }
    // The system's words for the refusal (strerror); "" when it started.
    std::string reason() const;
};

// The system's words for an error number (strerror), e.g. "Cannot allocate
// memory" for ENOMEM. Any thread.
std::string systemWords(int error);

// Whether the system would refuse a mapping of `bytes` now (ENOMEM: an
// address-space limit such as `ulimit -v`). Reserved only, never touched,
// and given back at once. Any thread.
bool mappingWouldBeRefused(std::size_t bytes);

// Whether the system would refuse the stack of a new thread now: a mapping
// of the default stack size is refused (ENOMEM, an address-space limit
// such as `ulimit -v`). What a thread refused with EAGAIN was refused for,
// also one that a library started. Any thread.
bool stackWouldBeRefused();

// Under an address-space limit, gives every thread started from now on
// (Qt's and the sound-server library's too) a stack of kLimitedStackBytes
// instead of the default (8 MiB, taken from the stack limit), so that a
// limit that leaves room for the program and its connections is not spent
// on stacks that no thread of it fills. Without such a limit nothing
// changes. Call at start, before any thread exists.
inline constexpr std::size_t kLimitedStackBytes = std::size_t{1} << 20;
void fitThreadStacksToAddressLimit();

// Starts `body` on a new detached thread named `name` (at most 15 bytes, as
// the kernel keeps it; the name is in place before `body` runs) and returns
// at once. Nobody joins the thread; it may run until the process ends. Every
// thread of the program starts here, so that no refusal goes unseen: on
// refusal `body` is dropped unrun and the caller decides what it means.
ThreadStart startNamedThread(const char* name, std::function<void()> body);

// Says `words` on standard error as one line, "PROGRAM: WORDS", in one
// write, so that the line is never cut by another thread's output. English
// in every language: programs read it. Any thread.
void sayOnStandardError(const std::string& words);

// Says on standard error, in one line, that the system refused the thread
// `name`, why (`reason`, the system's words) and what that means for the
// user (`consequence`): "PROGRAM: the system refused the thread NAME
// (REASON): CONSEQUENCE".
void reportRefusedThread(const std::string& name, const std::string& reason, const std::string& consequence);

// The same for memory the system refused: "PROGRAM: the system refused the
// memory for WHAT (REASON): CONSEQUENCE".
void reportRefusedMemory(const std::string& what, const std::string& reason, const std::string& consequence);

// A moment on the monotonic clock, so that changing the wall clock neither
// stretches nor cuts a sleep.
using Date = std::chrono::steady_clock::time_point;

// The moment `seconds` after the call.
inline Date dateWithTimeIntervalSinceNow(double seconds) {
    return std::chrono::steady_clock::now() +
           std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

// The calling thread sleeps until `date` (returns at once if it has passed).
// Allocates nothing.
inline void sleepUntil(Date date) { std::this_thread::sleep_until(date); }

// Sleeps until `seconds` after the call.
inline void sleepFor(double seconds) { sleepUntil(dateWithTimeIntervalSinceNow(seconds)); }

}  // namespace toolkit
