// The server and its default source, over the sound server's own protocol.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>

#include "capture/unit/pulse/PulseBackend.h"
#include "toolkit/Threads.h"

namespace pulse_backend {

namespace {

// The name the server shows for this client.
constexpr const char* kClientName = "Fretlume";

// Fires at the end of a bounded wait.
struct Deadline {
    const Context* context;
    bool passed = false;
};

void onDeadline(pa_mainloop_api* /*api*/, pa_time_event* /*event*/, const struct timeval* /*tv*/, void* userData) {
    auto* deadline = static_cast<Deadline*>(userData);
    deadline->passed = true;
    deadline->context->signal();
}

struct ServerDefault {
    const Context* context;
    bool answered = false;
    std::string sourceName;  // "" when the server has no default source
};

void onServerInfo(pa_context* /*context*/, const pa_server_info* info, void* userData) {
    auto* query = static_cast<ServerDefault*>(userData);
    // A server with no default source sends no name at all.
    if (info != nullptr && info->default_source_name != nullptr) {
        query->sourceName = info->default_source_name;
    }
    query->answered = true;
    query->context->signal();
}

struct SourceQuery {
    const Context* context;
    bool answered = false;
    bool found = false;
};

void onSourceInfo(pa_context* /*context*/, const pa_source_info* info, int eol, void* userData) {
    auto* query = static_cast<SourceQuery*>(userData);
    if (eol != 0) {
        query->answered = true;
        query->context->signal();
        return;
    }
    if (info != nullptr && info->sample_spec.channels > 0) {
        query->found = true;
    }
}

// Runs `operation` (null: it could not be sent) to its answer, bounded; an
// operation left running still calls back, so it is cancelled before the
// query it writes into goes out of scope. With the loop locked.
bool finish(Context* context, pa_operation* operation, const std::function<bool()>& answered) {
    if (operation == nullptr) {
        return false;
    }
    const bool done = context->waitUntil(answered);
    pa_operation_cancel(operation);
    pa_operation_unref(operation);
    return done;
}

// Set-up thread only.
std::unique_ptr<Context> foundContext;

// What lastAttempt gives. The supervisor's reconnects write it too.
std::mutex attemptLock;
ServerAttempt attempt;

void keepAttempt(std::string address, std::string reason) {
    const std::lock_guard<std::mutex> hold(attemptLock);
    attempt = {std::move(address), std::move(reason)};
}

// The address the context went to. Connected, the library says which.
// Refused, it says only the last of the addresses it tried (the system-wide
// socket), so the one the user's own server listens on is named instead:
// PULSE_SERVER's, else the one in the runtime folder.
std::string serverAddress(pa_context* context, bool connected) {
    const char* server = pa_context_get_server(context);
    if (connected && server != nullptr) {
        return server;
    }
    // Read only on the set-up thread, and nothing here sets the environment.
    const char* named = std::getenv("PULSE_SERVER");       // NOLINT(concurrency-mt-unsafe)
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");  // NOLINT(concurrency-mt-unsafe)
    if (named != nullptr && *named != 0) {
        return named;
    }
    if (runtime != nullptr && *runtime != 0) {
        return std::string("unix:") + runtime + "/pulse/native";
    }
    return server != nullptr ? server : "";
}

// Why nothing answered at a local socket, in the system's words: the
// library says "Connection refused" for a missing socket too.
std::string socketReason(const std::string& address) {
    constexpr const char kUnix[] = "unix:";
    sockaddr_un peer{};
    const std::string path = address.rfind(kUnix, 0) == 0 ? address.substr(sizeof kUnix - 1)
                             : address.rfind('/', 0) == 0 ? address
                                                          : std::string();
    if (path.empty() || path.size() >= sizeof peer.sun_path) {
        return {};
    }
    peer.sun_family = AF_UNIX;
    std::memcpy(peer.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return toolkit::systemWords(errno);
    }
    const int connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
    const int error = errno;
    close(fd);
    return connected == 0 ? std::string() : toolkit::systemWords(error);
}

}  // namespace

ServerAttempt lastAttempt() {
    const std::lock_guard<std::mutex> hold(attemptLock);
    return attempt;
}

void noteAttempt(pa_context* context, int error) {
    std::string address = serverAddress(context, pa_context_get_state(context) == PA_CONTEXT_READY);
    std::string reason;
    if (error != 0) {
        if (libraryStatus(error) == kPulseErr_NoServer) {
            reason = socketReason(address);
        }
        if (reason.empty()) {
            reason = pa_strerror(error);
        }
    }
    keepAttempt(std::move(address), std::move(reason));
}

OSStatus libraryStatus(int error) {
    switch (error) {
        case PA_ERR_CONNECTIONREFUSED:
        case PA_ERR_NOENTITY:
        case PA_ERR_INVALIDSERVER:
            return kPulseErr_NoServer;
        case PA_ERR_TIMEOUT:
        case PA_ERR_CONNECTIONTERMINATED:
        case PA_ERR_KILLED:
            return kAudioUnitErr_StreamBroken;
        default:
            return kPulseErr_Refused;
    }
}

namespace {

// How long the loop's thread may take to run its first call.
constexpr std::chrono::seconds kLoopStartBound{3};

// The loop's first call, run on its thread once it runs. Made before the
// thread starts and never ended, as the call may still come after a wait
// that gave up.
struct FirstCall {
    std::mutex lock;
    std::condition_variable ran;
    bool done = false;
};

void onFirstCall(pa_mainloop_api* api, pa_defer_event* event, void* userData) {
    api->defer_free(event);
    auto* call = static_cast<FirstCall*>(userData);
    const std::lock_guard<std::mutex> hold(call->lock);
    call->done = true;
    call->ran.notify_all();
}

// Whether the loop's thread runs. The library's start reports success also
// when the system refused it the thread (seen with libpulse 16.1 under a
// task limit), and every wait on the loop, bounded by the loop's own timer,
// would then wait for good: the thread is seen to run a call, within a bound
// of our own. The call is made under the loop's lock, which its thread holds
// while it runs calls, so that the event's making here and its freeing there
// are ordered where a race checker sees it (the library's own hand-off of an
// unlocked call goes through a pipe, which it does not see).
bool loopRuns(pa_threaded_mainloop* loop, FirstCall& call) {
    {
        const LoopLock lock(loop);
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop);
        api->defer_new(api, onFirstCall, &call);
    }
    std::unique_lock<std::mutex> hold(call.lock);
    return call.ran.wait_for(hold, kLoopStartBound, [&call] { return call.done; });
}

// The system's reason, asked again with a thread of our own: the library
// keeps none.
int refusalNow() {
    const toolkit::ThreadStart probe = toolkit::startNamedThread("fl-audio-probe", [] {});
    return probe.error;
}

}  // namespace

pa_threaded_mainloop* programLoop() {
    static pa_threaded_mainloop* const loop = [] {
        pa_threaded_mainloop* made = pa_threaded_mainloop_new();
        if (made == nullptr) {
            return made;
        }
        pa_threaded_mainloop_set_name(made, "fl-audio");
        static FirstCall firstCall;
        // A loop whose thread never ran is never freed: freeing joins it.
        if (pa_threaded_mainloop_start(made) < 0 || !loopRuns(made, firstCall)) {
            live_backend::threadRefused("fl-audio", refusalNow());
            return static_cast<pa_threaded_mainloop*>(nullptr);
        }
        return made;
    }();
    return loop;
}

std::unique_ptr<Context> Context::connect(OSStatus* status) {
    pa_threaded_mainloop* loop = programLoop();
    if (loop == nullptr) {
        keepAttempt({}, toolkit::systemWords(ENOMEM));
        *status = kPulseErr_OutOfMemory;
        return nullptr;
    }
    std::unique_ptr<Context> context(new Context);
    context->loop_ = loop;
    const LoopLock lock(loop);
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, kClientName);
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME, "fretlume");
    context->context_ = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop), kClientName, properties);
    pa_proplist_free(properties);
    if (context->context_ == nullptr) {
        // The library makes a pool for the connection's blocks (64 MiB of
        // address space), and tries a private one where shared memory is
        // refused: only when both are refused is there no context.
        keepAttempt({}, toolkit::systemWords(ENOMEM));
        *status = kPulseErr_OutOfMemory;
        return nullptr;
    }
    Context* raw = context.get();
    pa_context_set_state_callback(raw->context_, &Context::onState, raw);
    // Never starts a server: the desktop's sound server is the user's choice.
    if (pa_context_connect(raw->context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        noteAttempt(raw->context_, pa_context_errno(raw->context_));
        *status = libraryStatus(pa_context_errno(raw->context_));
        return nullptr;  // the guard is released before the context ends
    }
    const bool ready = raw->waitUntil([raw] { return pa_context_get_state(raw->context_) == PA_CONTEXT_READY; });
    if (!ready) {
        const int error = raw->failed() ? pa_context_errno(raw->context_) : 0;
        noteAttempt(raw->context_, error);
        *status = error != 0 ? libraryStatus(error) : kAudioUnitErr_StreamBroken;
        return nullptr;
    }
    noteAttempt(raw->context_, 0);
    *status = noErr;
    return context;
}

Context::~Context() {
    if (context_ == nullptr) {
        return;
    }
    const LoopLock lock(loop_);
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
}

void Context::onState(pa_context* /*context*/, void* userData) {
    auto* self = static_cast<Context*>(userData);
    if (self->onFailure_ != nullptr && self->failed()) {
        self->onFailure_(self->failureData_);
    }
    self->signal();
}

void Context::setOnFailure(void (*onFailure)(void*), void* userData) {
    onFailure_ = onFailure;
    failureData_ = userData;
}

bool Context::failed() const {
    const pa_context_state_t state = pa_context_get_state(context_);
    return state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED;
}

bool Context::waitUntil(const std::function<bool()>& done) {
    Deadline deadline{this, false};
    const pa_usec_t wait = static_cast<pa_usec_t>(std::chrono::microseconds(kServerWait).count());
    // On the monotonic clock, so that setting the wall clock moves no wait.
    pa_time_event* timer = pa_context_rttime_new(context_, pa_rtclock_now() + wait, &onDeadline, &deadline);
    bool result = false;
    for (;;) {
        if (done()) {
            result = true;
            break;
        }
        if (deadline.passed || failed() || timer == nullptr) {
            break;
        }
        pa_threaded_mainloop_wait(loop_);
    }
    if (timer != nullptr) {
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
        api->time_free(timer);
    }
    return result;
}

bool Context::hasDefaultSource() {
    const LoopLock lock(loop_);
    ServerDefault server{this, false, {}};
    if (!finish(this, pa_context_get_server_info(context_, &onServerInfo, &server),
                [&server] { return server.answered; }) ||
        server.sourceName.empty()) {
        return false;
    }
    SourceQuery source{this, false, false};
    return finish(this, pa_context_get_source_info_by_name(context_, server.sourceName.c_str(), &onSourceInfo, &source),
                  [&source] { return source.answered; }) &&
           source.found;
}

OSStatus findDefaultSource(AudioDeviceID* out) {
    foundContext.reset();
    OSStatus status = noErr;
    std::unique_ptr<Context> context = Context::connect(&status);
    if (!context) {
        return status;
    }
    if (!context->hasDefaultSource()) {
        return kAudioHardwareErr_NoInputDevice;
    }
    foundContext = std::move(context);
    *out = kDefaultSource;
    return noErr;
}

std::unique_ptr<Context> takeFoundContext() { return std::move(foundContext); }

}  // namespace pulse_backend
