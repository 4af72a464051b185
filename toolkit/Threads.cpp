#include "toolkit/Threads.h"

#include <pthread.h>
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

extern "C" void* runLaunch(void* argument) {
    const std::unique_ptr<Launch> launch(static_cast<Launch*>(argument));
    // Named by the thread itself before its body runs, so that whoever looks
    // at the process never sees one of ours under its starter's name.
    pthread_setname_np(pthread_self(), launch->name.c_str());
    launch->body();
    return nullptr;
}

}  // namespace

std::string ThreadStart::reason() const {
    if (started()) {
        return {};
    }
    char text[128];
    return strerror_r(error, text, sizeof text);  // the GNU form: returns the text
}

void reportRefusedThread(const std::string& name, const std::string& reason, const std::string& consequence) {
    const std::string line = std::string(program_invocation_short_name) + ": the system refused the thread " + name +
                             " (" + reason + "): " + consequence + "\n";
    // One write, so that the line is never cut by another thread's output.
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line.data(), line.size());
}

ThreadStart startNamedThread(const char* name, std::function<void()> body) {
    auto launch = std::make_unique<Launch>(Launch{std::string(name).substr(0, 15), std::move(body)});
    pthread_attr_t attributes;
    int error = pthread_attr_init(&attributes);
    if (error != 0) {
        return {error};
    }
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    error = pthread_create(&thread, &attributes, runLaunch, launch.get());
    pthread_attr_destroy(&attributes);
    if (error == 0) {
        [[maybe_unused]] Launch* const handedOver = launch.release();  // the thread's now
    }
    return {error};
}

}  // namespace toolkit
