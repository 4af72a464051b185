#include "app/VelmoraDelegate.h"

#include "app/toolkit/Process.h"

bool VelmoraDelegate::windowShouldClose(toolkit::Object* /*window*/) { toolkit::exitProcess(0); }
