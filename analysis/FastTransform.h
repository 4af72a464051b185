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
// far.
//
// Threads: every function may be called from any thread, on separate arrays.
// The first call of transform (or prepare) builds the twiddle table, which
// takes about a millisecond and may wait for another thread doing the same:
// call prepare, or the first transform, from a thread that may block (the
// analysis worker), never from the audio callback.
#pragma once

#include <cstdint>
#include <string>

namespace analysis::fast {

// The kernels: the loops built for one instruction set and lane count.
// Scalar runs everywhere; Sse2 is the x86-64 baseline; Avx and Avx512 are
// used only when the processor and the operating system support them; Neon
// (Advanced SIMD, four lanes) is the arm64 baseline. Lanes16 is the sixteen-
// lane template of Avx512 built for the baseline instead (SSE2 or Advanced
// SIMD), so that its arithmetic is proven on every machine, not only on one
// with AVX-512. All give bit-identical results.
enum class Isa { Scalar, Sse2, Avx, Avx512, Neon, Lanes16 };

inline constexpr Isa kAllIsas[] = {Isa::Scalar, Isa::Sse2, Isa::Avx, Isa::Avx512, Isa::Neon, Isa::Lanes16};

// The kernel's name as the user gives it: "scalar", "sse2", "avx", "avx512",
// "neon", "lanes16".
const char* isaName(Isa isa);

// Whether this build and this processor can run `isa`.
bool supports(Isa isa);

// The widest kernel this machine supports.
Isa widestIsa();

// The environment variable that chooses a narrower kernel than the widest,
// for tests and bug reports: FRETLUME_KERNEL=sse2, for example.
inline constexpr const char* kKernelVariable = "FRETLUME_KERNEL";

// The kernel named `name` (nullptr or empty: the widest), or, when it is
// unknown or not supported here, nothing and the reason in `error`, which
// lists the names that would do.
bool kernelNamed(const char* name, Isa& isa, std::string& error);

// The kernel the analyzer uses: the one FRETLUME_KERNEL names, else the
// widest; decided once. A program linking this library checks the variable
// before main and ends with status 2 and the reason on standard error when
// it names no kernel this machine runs.
Isa preferredIsa();

// What that check does: returns when the variable is unset or names a
// kernel this machine runs, otherwise writes the reason and ends the process
// with status 2.
void checkKernelVariable();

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
