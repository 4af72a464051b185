/*
 * Starts detached threads, puts refused starts into words on standard error, and works out whether
 * a lack of address space was behind one. A start packs name and body into one heap object that
 * passes from the starter to the new thread, while the error number goes back to the caller. The
 * process-wide default thread attributes link the rest: the start-up step may shrink the stack
 * size in them, and the later probe reads that same size.
 */
#include "toolkit/Threads.h"

#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

#include <cstring>
#include <memory>
#include <utility>

namespace toolkit {

namespace {

struct Launch {
    std::string name;
    std::function<void()> body;
};

// Takes ownership of the Launch, so the body and all it captured are destroyed on this thread once
// the body returns.
extern "C" void* runLaunch(void* argument) {
    const std::unique_ptr<Launch> launch(static_cast<Launch*>(argument));
    // Named by the thread itself before its body runs, so that whoever looks
    // at the process never sees one of ours under its starter's name.
    pthread_setname_np(pthread_self(), launch->name.c_str());
    launch->body();
    return nullptr;
}

}  // namespace

std::string systemWords(int error) {
    char text[128];
    // The returned pointer may be to a fixed string with `text` left unfilled, so the result is
    // what must be used.
    return strerror_r(error, text, sizeof text);  // the GNU form: returns the text
}

std::string ThreadStart::reason() const { return started() ? std::string() : systemWords(error); }

namespace {

// The stack a thread started with default attributes gets.
std::size_t defaultStackBytes() {
    pthread_attr_t attributes;
    std::size_t size = 0;
    if (pthread_getattr_default_np(&attributes) == 0) {
        pthread_attr_getstacksize(&attributes, &size);
        pthread_attr_destroy(&attributes);
    }
    return size != 0 ? size : std::size_t{8} << 20;
}

}  // namespace

void sayOnStandardError(const std::string& words) {
    const std::string line = std::string(program_invocation_short_name) + ": " + words + "\n";
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line.data(), line.size());
}

void reportRefusedThread(const std::string& name, const std::string& reason, const std::string& consequence) {
    sayOnStandardError("the system refused the thread " + name + " (" + reason + "): " + consequence);
}

void reportRefusedMemory(const std::string& what, const std::string& reason, const std::string& consequence) {
    sayOnStandardError("the system refused the memory for " + what + " (" + reason + "): " + consequence);
}

bool mappingWouldBeRefused(std::size_t bytes) {
    // Reserved only, never touched: what counts against an address-space
    // limit is the reservation.
    void* const probe =
        mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (probe == MAP_FAILED) {
        // Other failures do not count as a refusal: zero bytes gives EINVAL, hence false.
        return errno == ENOMEM;
    }
    munmap(probe, bytes);
    return false;
}

bool stackWouldBeRefused() { return mappingWouldBeRefused(defaultStackBytes()); }

void fitThreadStacksToAddressLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return;
    }
    pthread_attr_t attributes;
    if (pthread_getattr_default_np(&attributes) != 0) {
        return;
    }
    std::size_t size = 0;
    pthread_attr_getstacksize(&attributes, &size);
    // Only ever shrinks: a default of 8 MiB becomes 1 MiB, one of 512 KiB stays.
    if (size > kLimitedStackBytes && pthread_attr_setstacksize(&attributes, kLimitedStackBytes) == 0) {
        pthread_setattr_default_np(&attributes);
    }
    pthread_attr_destroy(&attributes);
}

ThreadStart startNamedThread(const char* name, std::function<void()> body) {
    // pthread_setname_np rejects a longer name outright instead of cutting it, so
    // "display-thread-two" is cut to "display-thread-" here.
    auto launch = std::make_unique<Launch>(Launch{std::string(name).substr(0, 15), std::move(body)});
    pthread_attr_t attributes;
    int error = pthread_attr_init(&attributes);
    if (error != 0) {
        return {error};
    }
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    // Passed with get(), so a refused start still frees the Launch here. After success the thread
    // may already have deleted it, so it must be released and not read again.
    error = pthread_create(&thread, &attributes, runLaunch, launch.get());
    pthread_attr_destroy(&attributes);
    if (error == 0) {
        [[maybe_unused]] Launch* const handedOver = launch.release();  // the thread's now
    }
    return {error, error == EAGAIN && stackWouldBeRefused()};
}

}  // namespace toolkit
