/*
 * Ends the process on a close request, so closeEvent never resumes.
 */
#include "app/VelmoraDelegate.h"

#include "toolkit/Process.h"

bool VelmoraDelegate::windowShouldClose(toolkit::Object* /*window*/) { toolkit::exitProcess(0); }
