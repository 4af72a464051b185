// Preloaded into a program under test, refuses it threads as a task limit
// does (EAGAIN), chosen by who asks, so that the same start is refused on
// every machine whatever threads Qt or a library add around it.
//
//   FL_REFUSE_THREAD=WHO:N    refuses the Nth thread asked for by code in
//                             an object whose file name contains WHO (the
//                             program itself, libpulsecommon, libQt6Core)
//   FL_REFUSE_THREAD=WHO:N+   the same, and every thread asked for after it
//                             by anyone, as under a limit that stays full
#include <dlfcn.h>
#include <pthread.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

struct Rule {
    std::string who;
    long nth = 0;
    bool onward = false;
};

Rule readRule() {
    Rule rule;
    // Read once; nothing in the program under test changes its environment.
    const char* text = std::getenv("FL_REFUSE_THREAD");  // NOLINT(concurrency-mt-unsafe)
    if (text == nullptr) {
        return rule;
    }
    const std::string value(text);
    const std::size_t colon = value.rfind(':');
    if (colon == std::string::npos) {
        return rule;
    }
    rule.who = value.substr(0, colon);
    rule.nth = std::strtol(value.c_str() + colon + 1, nullptr, 10);
    rule.onward = value.back() == '+';
    return rule;
}

std::mutex lock;
long asked = 0;
bool full = false;

bool refuses(const void* caller) {
    static const Rule rule = readRule();
    if (rule.nth <= 0) {
        return false;
    }
    Dl_info info{};
    const char* file = dladdr(caller, &info) != 0 && info.dli_fname != nullptr ? info.dli_fname : "";
    const char* slash = std::strrchr(file, '/');
    const std::string name = slash != nullptr ? slash + 1 : file;
    const std::lock_guard<std::mutex> hold(lock);
    if (full) {
        return true;
    }
    if (name.find(rule.who) == std::string::npos || ++asked != rule.nth) {
        return false;
    }
    full = rule.onward;
    return true;
}

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*body)(void*),
                              void* argument) {
    static const auto real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    if (refuses(__builtin_return_address(0))) {
        return EAGAIN;
    }
    return real(thread, attributes, body, argument);
}
