// The audio input object: the capture buffer plus the input unit that fills it.
//
// TunerAudioInput is this module's name in the tree's layout, and it keeps
// it; the class it holds is VLAudioInput, a kind of VLAudioBuffer
// (capture/AudioBuffer.h), so a search for the class lands here.
//
// InitAudio finds and opens the input unit, makes it record from the default
// input device and play nothing, registers AudioInputProc, sets up two
// one-channel blocks for it and starts the unit. From then on the unit's
// audio thread calls AudioInputProc once per block; the first channel of
// each block goes into the capture store until it is full, and the full
// store is handed to the analysis worker (see capture/AudioBuffer.h).
//
// One object per process, created on the UI thread and never destroyed: the
// unit keeps calling back into it until the process ends.
#pragma once

#include <cstdint>

#include "capture/AudioBuffer.h"
#include "capture/unit/AudioUnit.h"
#include "edition/Edition.h"

class VLAudioInput : public VLAudioBuffer {
public:
    // Runs the capture buffer's constructor; the unit is not touched.
    VLAudioInput() = default;

    // Sets up and starts the input unit. UI thread, once, before the analysis
    // worker starts. 0 once the unit runs; -1 after a failed call, whose
    // error line it prints without a line end ("CoreAudio Error InitAudio
    // <status> line <n>"); nothing set up so far is undone. When no input
    // unit exists it does not return: the process exits with status -1 and
    // prints nothing.
    int32_t InitAudio();

    // The render callback, in the unit's callback form; `inRefCon` is the
    // VLAudioInput and `ioData` is ignored. Only the unit calls it, on its
    // audio thread, one call at a time. Renders every block into bufferList,
    // then appends, drops or hands off the first channel. 0, or -1 after a
    // failed render (with its error line printed). Allocates nothing, locks
    // only for the hand-off, prints only when a render fails.
    static OSStatus AudioInputProc(void* inRefCon, AudioUnitRenderActionFlags* ioActionFlags,
                                   const AudioTimeStamp* inTimeStamp, uint32_t inBusNumber, uint32_t inNumberFrames,
                                   AudioBufferList* ioData);

    // Fields, after the capture buffer's. Meaningful only once InitAudio has
    // set them; zero until then.
    // The input unit, opened by InitAudio and never closed.
    AudioUnit audioUnit = nullptr;
    // Two entries once set up: entry 0 the first input channel, entry 1 the
    // second (rendered into, never read); each one channel of `frames`
    // floats, frames being the unit's block size.
    AudioBufferList bufferList{};
};
