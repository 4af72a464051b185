// Standard output that never makes its writer wait, and the start-up check of
// the three standard descriptors.
//
// The trace and the audio error lines go out while a window must keep
// moving and while a close request must end the program at once, so no
// write here ever waits on the reader: a text that cannot go out now is
// dropped. Readers that keep up (terminals, files, pipes that are read) see
// every text, whole and in order.
#pragma once

#include <cstddef>
#include <mutex>
#include <string_view>

namespace toolkit {

// Opens each of descriptors 0, 1 and 2 that is closed on /dev/null, so that
// no file, socket or connection opened later takes its place and receives
// what is meant for standard output or error. Call first thing at start.
void openClosedStandardDescriptors();

// Makes a write to a pipe or socket whose reader has gone fail with EPIPE
// instead of ending the process (what SIGPIPE does by default), so that
// `Fretlume | head -n 3` keeps the window. The signal gets a handler that
// does nothing rather than SIG_IGN: an ignored signal stays ignored in the
// programs we start (the browser the store button opens), a handler goes
// back to the default at exec. A disposition other than the default, given
// by whoever started us, is kept. Call at start, before any thread exists.
void keepRunningWhenReadersLeave();

// Writes to one descriptor without ever waiting on it. Thread-safe: one
// short lock around a write that cannot block, so the audio callback may
// use it too. Allocates nothing after construction.
//
// How it avoids waiting without touching the shared descriptor's flags
// (O_NONBLOCK on a terminal or pipe would reach every process sharing it):
//   regular file, block device  written directly: such writes do not wait on a reader
//   pipe, FIFO, terminal, other character device
//                               a new open file description of its own on the same
//                               object (/proc/self/fd/N), non-blocking
//   socket                      send with MSG_DONTWAIT, a per-call flag
//   otherwise (no /proc)        written only when poll says it will not wait
class OutputWriter {
public:
    // Classifies `fd` now; never closes it. `journalStream` is the value of
    // JOURNAL_STREAM ("device:inode" of the journal's stream), or null.
    OutputWriter(int fd, const char* journalStream);
    ~OutputWriter();
    OutputWriter(const OutputWriter&) = delete;
    OutputWriter& operator=(const OutputWriter&) = delete;

    // Whether the descriptor is the systemd journal's stdout stream: the one
    // JOURNAL_STREAM names, or a stream socket whose peer lives under
    // /run/systemd/journal/ (desktop launchers connect it so, without the
    // variable).
    bool isJournal() const { return journal_; }

    // Writes `text` now, whole, or drops it. A text the reader took only in
    // part has its rest sent first; until that rest is out, new texts are
    // dropped, so the reader never sees half a text followed by another.
    // Once the reader has gone for good (EPIPE, a reset connection), nothing
    // more is attempted. Returns whether `text` was taken.
    bool write(std::string_view text);

    // As write, but a trace line: nothing at all goes to the journal.
    bool writeTrace(std::string_view text);

private:
    enum class Route { Discard, Direct, OwnDescription, Socket, Polled };

    // One non-blocking attempt: bytes taken, 0 when it would have to wait
    // or the reader is gone (then the route becomes Discard).
    std::size_t attempt(const char* data, std::size_t size);

    std::mutex mutex_;
    int fd_;
    int ownFd_ = -1;
    Route route_ = Route::Discard;
    bool journal_ = false;
    // What a reader left of the last text. Longer texts keep only this much.
    char rest_[256] = {};
    std::size_t restSize_ = 0;
};

// The process's standard output, set up on first use (applicationMain uses it
// right after openClosedStandardDescriptors) and never destroyed, so threads
// still running at exit may go on using it.
OutputWriter& standardOutput();

}  // namespace toolkit
