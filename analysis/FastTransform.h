// The analyzer's inner loops (the fast transform, the strongest-bin search,
// the peak level), in forms that give the same bits as the plain
// algorithm while doing far less work per cycle.
//
// What stays exactly as in the plain algorithm: every butterfly performs the
// same single-precision operations on the same operands in the same order
// (no fused multiply-add, no reassociation), the twiddles are the same
// accumulated-angle values, and the magnitude search makes the same
// double-precision decisions. What changes: the twiddles are computed once
// into a static table, independent butterflies run side by side in vector
// registers, the bit reversal moves 16x16 tiles and does the first three
// stages (four at sixteen lanes) on the way, the other stages are fused in
// pairs and run block by block while the data sits in the first-level cache,
// and the search takes a square root only where a bin can beat the best so
// far. Which kernel runs is chosen at run time (analysis/KernelChoice.h).
//
// Threads: every function may be called from any thread, on separate arrays.
// The first call of transform (or prepare) builds the twiddle table, which
// takes about a millisecond and may wait for another thread doing the same:
// call prepare, or the first transform, from a thread that may block (the
// analysis worker), never from the audio callback.
#pragma once

#include <cstdint>

#include "analysis/KernelChoice.h"

namespace analysis::fast {

// Builds the twiddle table now if nobody has yet.
void prepare();

// In place: the unscaled forward 32768-point transform of re + j*im, the
// bit reversal included. Both arrays hold 32768 floats. An unsupported
// `isa` runs the scalar loops.
void transform(float* re, float* im, Isa isa);

// Index of the strongest of bins 0 .. 16383: the first bin whose
// double-precision magnitude exceeds the single-precision best so far,
// starting from 0.0 (so bin 0 when none does; a NaN never wins).
int32_t strongestBin(const float* re, const float* im, Isa isa);

// Largest |samples[i]| for i < count, starting from 0.0; NaN never wins; a
// count <= 0 gives 0.0. Precondition: count <= 32768.
float peakLevel(const float* samples, int32_t count, Isa isa);

}  // namespace analysis::fast
