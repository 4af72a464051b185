// Detached threads and the timed sleep.
#pragma once

#include <chrono>
#include <thread>
#include <utility>

namespace toolkit {

// Starts a new thread that calls `function(args...)` and returns at once.
// The thread is detached: nobody joins it, and it may run until the process
// ends. Arguments are copied into the thread, as std::thread does.
template <class Function, class... Args>
void detachNewThread(Function&& function, Args&&... args) {
    std::thread(std::forward<Function>(function), std::forward<Args>(args)...).detach();
}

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
