// The analysis worker: the thread between audio capture and pitch analysis.
//
// Endless cycle: wait for a full capture store, load it into sampleAnalyzer,
// transform, estimate, empty the store and give it back to the audio thread.
// The estimate leaves this thread only through sampleAnalyzer.fundamentalFreq.
#pragma once

#include "capture/AudioBuffer.h"
#include "edition/Edition.h"

namespace analysis {

// One cycle of the worker; blocks at its start until the audio
// thread hands a store off. The worker's thread body is this, forever.
void runAnalysisCycle(VLAudioBuffer& buffer);

}  // namespace analysis

// The analysis thread's body (fl-analysis), which the window controller
// starts through the one thread start, toolkit::startNamedThread
// (toolkit/Threads.h). `arg` is the audio input object, used as its capture
// buffer. Never returns.
extern "C" void* FL_UPDATE_STAT_DATA(void* arg);
