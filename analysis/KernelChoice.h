// The kernels of the fast transform (analysis/FastTransform.h) and the
// choice among them at run time: what this build and this processor can
// run, the names the user gives them, and the one the analyzer uses.
//
// Threads: every function may be called from any thread.
#pragma once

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

}  // namespace analysis::fast
