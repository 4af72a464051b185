// Ending the process.
#pragma once

#include <cstdlib>

namespace toolkit {

// Ends the process at once with `status`, while other threads still run and
// nothing is released. No static destructor runs under threads that may still
// be using what it destroys, and standard output is not flushed: nothing of
// ours is buffered there (toolkit::standardOutput writes through at once), and
// a flush could wait for good on a reader that has stopped reading.
[[noreturn]] inline void exitProcess(int status) { std::_Exit(status); }

}  // namespace toolkit
