// A binary gate with no owning thread: open or closed.
//
//   open()  - makes it open; it holds at most one opening (opening an open
//             gate leaves it open). Never blocks: safe on the audio thread.
//   pass()  - waits until it is open and leaves it open.
//   close() - waits until it is open, then closes it, in one atomic step.
//
// Any thread may open or close it, whichever thread closed it last. Built on
// an atomic word with futex-style wait and notify, so opening takes no lock.
#pragma once

#include <atomic>
#include <cstdint>

namespace capture {

class Gate {
public:
    // Created closed.
    Gate() = default;
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;

    void open() noexcept {
        state_.store(kOpen, std::memory_order_release);
        state_.notify_all();
    }

    void pass() noexcept {
        int32_t s = state_.load(std::memory_order_acquire);
        while (s != kOpen) {
            state_.wait(s, std::memory_order_acquire);
            s = state_.load(std::memory_order_acquire);
        }
    }

    void close() noexcept {
        for (;;) {
            int32_t expected = kOpen;
            if (state_.compare_exchange_weak(expected, kClosed, std::memory_order_acq_rel, std::memory_order_acquire)) {
                return;
            }
            if (expected == kClosed) {
                state_.wait(kClosed, std::memory_order_acquire);
            }
        }
    }

    // For tests and diagnostics only: a snapshot that may be stale at once.
    bool isOpen() const noexcept { return state_.load(std::memory_order_acquire) == kOpen; }

private:
    static constexpr int32_t kClosed = 0;
    static constexpr int32_t kOpen = 1;
    std::atomic<int32_t> state_{kClosed};
};

}  // namespace capture
