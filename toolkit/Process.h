// Ending the process.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace toolkit {

// Ends the process at once with `status`, while other threads still run and
// nothing is released: standard output is flushed, as exit would, but no
// static destructor runs under threads that may still be using what it
// destroys.
[[noreturn]] inline void exitProcess(int status) {
    std::fflush(stdout);
    std::_Exit(status);
}

}  // namespace toolkit
