// The main window's delegate: a close request ends the program at once.
#pragma once

#include "toolkit/Object.h"

class VelmoraDelegate : public toolkit::Object {
public:
    // Sent on the UI thread when the user asks to close the main window (the
    // close button, Ctrl+W or Ctrl+Q). Ends the process with status 0 while
    // the other threads still run; the window is not closed first and
    // nothing is asked. Never returns.
    [[noreturn]] bool windowShouldClose(toolkit::Object* window);
};
