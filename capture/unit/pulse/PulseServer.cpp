// The server and its default source, over the sound server's own protocol.
#include <algorithm>
#include <string>

#include "capture/unit/pulse/PulseBackend.h"

namespace pulse_backend {

namespace {

// The names the server shows for this client and its stream.
constexpr const char* kClientName = "Fretlume";

void onContextState(pa_context* /*context*/, void* userData) {
    static_cast<Connection*>(userData)->signal();
}

// Fires at the end of a bounded wait.
struct Deadline {
    Connection* connection;
    bool passed = false;
};

void onDeadline(pa_mainloop_api* /*api*/, pa_time_event* /*event*/, const struct timeval* /*tv*/, void* userData) {
    auto* deadline = static_cast<Deadline*>(userData);
    deadline->passed = true;
    deadline->connection->signal();
}

struct ServerDefault {
    Connection* connection;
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
    query->connection->signal();
}

struct SourceQuery {
    Connection* connection;
    bool answered = false;
    uint32_t channels = 0;  // 0: no such source
};

void onSourceInfo(pa_context* /*context*/, const pa_source_info* info, int eol, void* userData) {
    auto* query = static_cast<SourceQuery*>(userData);
    if (eol != 0) {
        query->answered = true;
        query->connection->signal();
        return;
    }
    if (info != nullptr) {
        query->channels = std::min<uint32_t>(info->sample_spec.channels, kAudioBufferListCapacity);
    }
}

}  // namespace

OSStatus libraryStatus(int error) {
    switch (error) {
    case PA_ERR_CONNECTIONREFUSED:
    case PA_ERR_NOENTITY:
    case PA_ERR_INVALIDSERVER:
        return kAudioHardwareErr_NoInputDevice;
    case PA_ERR_TIMEOUT:
    case PA_ERR_CONNECTIONTERMINATED:
    case PA_ERR_KILLED:
        return kAudioUnitErr_StreamBroken;
    default:
        // The library's driver-error kind: the server refused or failed.
        return kAudioUnitErr_LibraryBase - 8;
    }
}

std::unique_ptr<Connection> Connection::open(OSStatus* status) {
    std::unique_ptr<Connection> connection(new Connection);
    connection->loop_ = pa_threaded_mainloop_new();
    if (connection->loop_ == nullptr) {
        *status = kAudioUnitErr_LibraryBase - 5;  // out of memory
        return nullptr;
    }
    pa_threaded_mainloop_set_name(connection->loop_, "fl-audio");
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, kClientName);
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME, "fretlume");
    connection->context_ =
        pa_context_new_with_proplist(pa_threaded_mainloop_get_api(connection->loop_), kClientName, properties);
    pa_proplist_free(properties);
    if (connection->context_ == nullptr || pa_threaded_mainloop_start(connection->loop_) < 0) {
        *status = kAudioUnitErr_LibraryBase - 5;
        return nullptr;
    }

    Connection* raw = connection.get();
    const LoopLock lock(raw->loop_);
    pa_context_set_state_callback(raw->context_, &onContextState, raw);
    // Never starts a server: the desktop's sound server is the user's choice.
    if (pa_context_connect(raw->context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        *status = libraryStatus(pa_context_errno(raw->context_));
        return nullptr;  // the lock ends before the connection does
    }
    const bool ready = raw->waitUntil([raw] { return pa_context_get_state(raw->context_) == PA_CONTEXT_READY; });
    if (!ready) {
        const int error = pa_context_errno(raw->context_);
        *status = raw->failed() ? libraryStatus(error) : kAudioUnitErr_StreamBroken;
        return nullptr;
    }
    *status = noErr;
    return connection;
}

Connection::~Connection() {
    if (loop_ == nullptr) {
        return;
    }
    if (context_ != nullptr) {
        {
            const LoopLock lock(loop_);
            pa_context_set_state_callback(context_, nullptr, nullptr);
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
    }
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
}

bool Connection::failed() const {
    const pa_context_state_t state = pa_context_get_state(context_);
    return state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED;
}

bool Connection::waitUntil(const std::function<bool()>& done) {
    Deadline deadline{this, false};
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
    struct timeval when {};
    pa_gettimeofday(&when);
    pa_timeval_add(&when, static_cast<pa_usec_t>(std::chrono::microseconds(kServerWait).count()));
    pa_time_event* timer = api->time_new(api, &when, &onDeadline, &deadline);
    bool result = false;
    for (;;) {
        if (done()) {
            result = true;
            break;
        }
        if (deadline.passed || failed()) {
            break;
        }
        pa_threaded_mainloop_wait(loop_);
    }
    if (timer != nullptr) {
        api->time_free(timer);
    }
    return result;
}

std::optional<uint32_t> Connection::defaultSourceChannels() {
    const LoopLock lock(loop_);
    ServerDefault server{this, false, {}};
    pa_operation* operation = pa_context_get_server_info(context_, &onServerInfo, &server);
    if (operation == nullptr) {
        return std::nullopt;
    }
    const bool answered = waitUntil([&server] { return server.answered; });
    // An operation left running still calls back: it is cancelled before
    // the query it writes into goes out of scope.
    pa_operation_cancel(operation);
    pa_operation_unref(operation);
    if (!answered || server.sourceName.empty()) {
        return std::nullopt;
    }
    SourceQuery source{this, false, 0};
    operation = pa_context_get_source_info_by_name(context_, server.sourceName.c_str(), &onSourceInfo, &source);
    if (operation == nullptr) {
        return std::nullopt;
    }
    const bool found = waitUntil([&source] { return source.answered; });
    pa_operation_cancel(operation);
    pa_operation_unref(operation);
    if (!found || source.channels == 0) {
        return std::nullopt;
    }
    return source.channels;
}

std::optional<OSStatus> findDefaultSource(AudioDeviceID* out) {
    OSStatus status = noErr;
    const std::unique_ptr<Connection> connection = Connection::open(&status);
    if (!connection) {
        if (status == kAudioHardwareErr_NoInputDevice) {
            return std::nullopt;  // nobody listens: not a server of this kind
        }
        return status;
    }
    if (!connection->defaultSourceChannels()) {
        return kAudioHardwareErr_NoInputDevice;
    }
    *out = kDefaultSource;
    return noErr;
}

}  // namespace pulse_backend
