// The analyzer's operations exactly as first written: one fresh sine and
// cosine per twiddle, scalar butterflies in stage order, a counter-driven bit
// reversal and a plain search. The fast analyzer must reproduce every bit of
// what these store, so they are kept here as the yardstick for the tests and
// the benchmarks. Compile with -ffp-contract=off, like the analyzer itself.
#pragma once

#include <cstdint>

#include "analysis/FastFourier.h"

namespace literal {

void InitBuffers(SampleAnalyzer& a, const void* samples, int32_t count);
void FFTransform(SampleAnalyzer& a);
float GetPeakVolume(SampleAnalyzer& a);
int32_t GetFundamentalFreq(SampleAnalyzer& a);
// Steps 1-2 of GetFundamentalFreq alone: the strongest of bins 0 .. 16383.
int32_t StrongestBin(const SampleAnalyzer& a);

}  // namespace literal
