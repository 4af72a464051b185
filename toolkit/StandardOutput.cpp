#include "toolkit/StandardOutput.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace toolkit {

namespace {

constexpr const char kJournalFolder[] = "/run/systemd/journal/";

// JOURNAL_STREAM is "<device>:<inode>", both decimal.
bool namesDescriptor(const char* journalStream, const struct stat& st) {
    if (journalStream == nullptr) {
        return false;
    }
    uintmax_t device = 0;
    uintmax_t inode = 0;
    char extra = 0;
    if (std::sscanf(journalStream, "%" SCNuMAX ":%" SCNuMAX "%c", &device, &inode, &extra) != 2) {
        return false;
    }
    return device == static_cast<uintmax_t>(st.st_dev) && inode == static_cast<uintmax_t>(st.st_ino);
}

bool peerIsJournal(int fd) {
    int type = 0;
    socklen_t typeSize = sizeof type;
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeSize) != 0 || type != SOCK_STREAM) {
        return false;
    }
    sockaddr_un peer{};
    socklen_t peerSize = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0 || peer.sun_family != AF_UNIX) {
        return false;
    }
    // An unnamed or abstract peer has no path here and is not the journal.
    const std::size_t prefix = sizeof kJournalFolder - 1;
    if (static_cast<std::size_t>(peerSize) < offsetof(sockaddr_un, sun_path) + prefix) {
        return false;
    }
    return std::strncmp(peer.sun_path, kJournalFolder, prefix) == 0;
}

// SIGPIPE's handler: the failed write's EPIPE is what we act on.
void ignoreBrokenPipe(int /*signal*/) {}

}  // namespace

void keepRunningWhenReadersLeave() {
    struct sigaction current{};
    if (sigaction(SIGPIPE, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) {
        return;
    }
    struct sigaction quiet{};
    quiet.sa_handler = ignoreBrokenPipe;
    quiet.sa_flags = SA_RESTART;
    sigemptyset(&quiet.sa_mask);
    sigaction(SIGPIPE, &quiet, nullptr);
}

void openClosedStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        // The lowest free descriptor, so fd itself: the ones below it are open.
        const int opened = open("/dev/null", O_RDWR);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

OutputWriter::OutputWriter(int fd, const char* journalStream) : fd_(fd) {
    struct stat st{};
    if (fstat(fd, &st) != 0) {
        return;  // closed: nothing is written
    }
    if (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode)) {
        route_ = Route::Direct;
    } else if (S_ISSOCK(st.st_mode)) {
        route_ = Route::Socket;
        journal_ = namesDescriptor(journalStream, st) || peerIsJournal(fd);
    } else {
        // Pipes, FIFOs, terminals: a description of our own may be made
        // non-blocking without reaching anyone else. O_NOCTTY: a terminal
        // opened here must not become the controlling terminal.
        char path[40];
        std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
        ownFd_ = open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        route_ = ownFd_ >= 0 ? Route::OwnDescription : Route::Polled;
        journal_ = namesDescriptor(journalStream, st);
    }
}

OutputWriter::~OutputWriter() {
    if (ownFd_ >= 0) {
        close(ownFd_);
    }
}

std::size_t OutputWriter::attempt(const char* data, std::size_t size) {
    for (;;) {
        ssize_t n = -1;
        switch (route_) {
            case Route::Discard:
                return 0;
            case Route::Direct:
                n = ::write(fd_, data, size);
                break;
            case Route::OwnDescription:
                n = ::write(ownFd_, data, size);
                break;
            case Route::Socket:
                // MSG_NOSIGNAL: a closed peer must not end the process even
                // where SIGPIPE still has its default action.
                n = ::send(fd_, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
                break;
            case Route::Polled: {
                // Only other processes sharing the descriptor can fill it
                // between the poll and the write; ours all go through here.
                pollfd p{fd_, POLLOUT, 0};
                if (poll(&p, 1, 0) != 1 || (p.revents & POLLOUT) == 0) {
                    return 0;
                }
                n = ::write(fd_, data, size);
                break;
            }
        }
        if (n >= 0) {
            return static_cast<std::size_t>(n);
        }
        if (errno == EPIPE || errno == ECONNRESET) {
            route_ = Route::Discard;  // the reader has gone and cannot come back
            return 0;
        }
        if (errno != EINTR) {
            return 0;  // would wait (EAGAIN), or another fault: dropped
        }
    }
}

bool OutputWriter::write(std::string_view text) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (restSize_ > 0) {
        const std::size_t n = attempt(rest_, restSize_);
        std::memmove(rest_, rest_ + n, restSize_ - n);
        restSize_ -= n;
        if (restSize_ > 0) {
            return false;
        }
    }
    const std::size_t n = attempt(text.data(), text.size());
    if (n == 0 && !text.empty()) {
        return false;
    }
    restSize_ = std::min(text.size() - n, sizeof rest_);
    std::memcpy(rest_, text.data() + n, restSize_);
    return true;
}

bool OutputWriter::writeTrace(std::string_view text) {
    if (journal_) {
        return false;
    }
    return write(text);
}

OutputWriter& standardOutput() {
    // Never destroyed: threads that still run at exit may be writing. First
    // used on the UI thread at start, before any other thread exists, so
    // reading the environment here races with nothing.
    static OutputWriter* const writer =
        new OutputWriter(STDOUT_FILENO, std::getenv("JOURNAL_STREAM"));  // NOLINT(concurrency-mt-unsafe)
    return *writer;
}

}  // namespace toolkit
