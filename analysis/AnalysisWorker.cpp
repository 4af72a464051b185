#include "analysis/AnalysisWorker.h"

#include "analysis/FastFourier.h"

namespace analysis {

void runAnalysisCycle(VLAudioBuffer& buffer) {
    // Wait until a filled store is handed off; from here until it is handed
    // back the store and its count are ours and the audio thread drops its
    // blocks.
    buffer.Synchronize();
    // The count and the store itself (read in place, not copied). The
    // earlier edition reads the two fields directly.
    int32_t count;
    const float* samples;
    if constexpr (edition::kClassic) {
        count = buffer.capturedCount;
        samples = buffer.captureSamples.get();
    } else {
        count = buffer.NumberofSamples();
        samples = buffer.AudioBuffer();
    }
    // Load (a short store is analysed as if followed by silence),
    // transform, and store the estimate where the display reads it.
    sampleAnalyzer.InitBuffers(samples, count);
    sampleAnalyzer.FFTransform();
    sampleAnalyzer.GetFundamentalFreq();
    // Empty the store before writing is allowed again...
    buffer.ReInit();
    // ...then hand it back and close the gate for the next cycle.
    buffer.SetWriteOkay();
}

}  // namespace analysis

extern "C" void* FL_UPDATE_STAT_DATA(void* arg) {
    auto& buffer = *static_cast<VLAudioBuffer*>(arg);
    for (;;) {
        analysis::runAnalysisCycle(buffer);
    }
}
