#include "analysis/FastTransform.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "analysis/FastFourier.h"
#include "edition/Edition.h"

#if defined(__FAST_MATH__)
#error "the analysis must round every single-precision operation on its own: no -ffast-math"
#endif

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define FL_X86_VECTORS 1
#else
#define FL_X86_VECTORS 0
#endif

// Advanced SIMD is part of every arm64 processor the Linux ABI runs on.
#if defined(__aarch64__) && defined(__ARM_NEON) && (defined(__GNUC__) || defined(__clang__))
#define FL_ARM_VECTORS 1
#include <arm_neon.h>
#else
#define FL_ARM_VECTORS 0
#endif

namespace analysis::fast {
namespace {

// Twiddles of the stage with butterfly distance h at [h, 2h): entry h + g is
// twiddle g of that stage, made exactly as the plain algorithm makes it,
// from the angle accumulated in single precision. Entry 0 is unused. The
// table is as large as the frame because the accumulated angles of one
// stage are not those of another.
struct TwiddleTable {
    alignas(64) float cosine[kFrameLength];
    // A kilobyte between the two, so that cosine[i] and sine[i], always read
    // together, fall in different sets of the first-level cache.
    float spacing[256];
    alignas(64) float sine[kFrameLength];  // already negated: s = -sin(angle)

    TwiddleTable() : cosine{}, spacing{}, sine{} {
        for (int32_t h = 1; h < kFrameLength; h *= 2) {
            float angle = 0.0f;
            for (int32_t g = 0; g < h; ++g) {
                float c;
                float s;
                if constexpr (edition::kSinglePrecisionTwiddles) {
                    c = std::cos(angle);   // float overload: cosf
                    s = -std::sin(angle);  // float overload: sinf
                } else {
                    c = static_cast<float>(std::cos(static_cast<double>(angle)));
                    s = -static_cast<float>(std::sin(static_cast<double>(angle)));
                }
                angle = angle + kPi / static_cast<float>(h);
                cosine[h + g] = c;
                sine[h + g] = s;
            }
        }
    }
};

// Built on first use; the initialisation of a function-local static is
// thread-safe, and the table lives in static storage, so nothing is
// allocated.
const TwiddleTable& twiddles() {
    static const TwiddleTable table;
    return table;
}

}  // namespace

// ---- one lane: runs everywhere ------------------------------------------
namespace scalar {
struct L {
    static constexpr int32_t W = 1;
    using F = float;
    using D = double;
    [[gnu::always_inline]] static F load(const float* p) { return *p; }
    [[gnu::always_inline]] static void store(float* p, F v) { *p = v; }
    [[gnu::always_inline]] static F splat(float v) { return v; }
    static constexpr int32_t WD = 1;
    [[gnu::always_inline]] static D splatd(double v) { return v; }
    [[gnu::always_inline]] static D loadWide(const float* p) { return static_cast<double>(*p); }
    [[gnu::always_inline]] static F absval(F v) { return std::fabs(v); }
    [[gnu::always_inline]] static float maxLane(F v) { return v; }
    [[gnu::always_inline]] static double maxLane(D v) { return v; }
    [[gnu::always_inline]] static void transpose(F*) {}
};
#include "analysis/TransformKernels.inl"
}  // namespace scalar

// ---- sixteen lanes, written once for two builds --------------------------
// Generic vectors: the compiler gives them AVX-512's registers inside the
// avx512 build below, and four SSE2 or Advanced SIMD registers each in the
// lanes16 build, which makes the very same operations on the same lanes.
// The functions are always inlined, so each build compiles them with its own
// instruction set; nothing of theirs crosses a call, which is why the
// warning about passing such vectors without AVX-512 does not matter here
// (GCC gives it at the end of the file, so it is off to the end).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif
struct Lanes16 {
    static constexpr int32_t W = 16;
    typedef float F __attribute__((vector_size(64)));
    static constexpr int32_t WD = 8;
    typedef float F8 __attribute__((vector_size(32)));
    typedef double D __attribute__((vector_size(64)));
    typedef int32_t I __attribute__((vector_size(64)));
    [[gnu::always_inline]] static F load(const float* p) {
        F v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    [[gnu::always_inline]] static void store(float* p, F v) { std::memcpy(p, &v, sizeof v); }
    // Written out, not F{} + v: +0.0 + -0.0 is +0.0, and the twiddles hold -0.0.
    [[gnu::always_inline]] static F splat(float v) { return F{v, v, v, v, v, v, v, v, v, v, v, v, v, v, v, v}; }
    [[gnu::always_inline]] static D splatd(double v) { return D{v, v, v, v, v, v, v, v}; }
    [[gnu::always_inline]] static D loadWide(const float* p) {
        F8 v;
        std::memcpy(&v, p, sizeof v);
        return __builtin_convertvector(v, D);
    }
    [[gnu::always_inline]] static F absval(F v) { return reinterpret_cast<F>(reinterpret_cast<I>(v) & 0x7fffffff); }
    [[gnu::always_inline]] static float maxLane(F v) {
        float m = v[0];
        for (int lane = 1; lane < W; ++lane) m = v[lane] > m ? v[lane] : m;
        return m;
    }
    [[gnu::always_inline]] static double maxLane(D v) {
        double m = v[0];
        for (int lane = 1; lane < WD; ++lane) m = v[lane] > m ? v[lane] : m;
        return m;
    }
    // Row p and row p + k trade the elements whose column has bit k set in
    // one and clear in the other; done for k = 8, 4, 2, 1 that swaps every
    // bit of the row with that of the column, which is the transpose.
    [[gnu::always_inline]] static void transpose(F* r) {
        for (int p = 0; p < 8; ++p) {
            const F a = r[p], b = r[p + 8];
            r[p] = __builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23);
            r[p + 8] = __builtin_shufflevector(a, b, 8, 9, 10, 11, 12, 13, 14, 15, 24, 25, 26, 27, 28, 29, 30, 31);
        }
        for (int p = 0; p < 16; ++p) {
            if ((p & 4) != 0) continue;
            const F a = r[p], b = r[p + 4];
            r[p] = __builtin_shufflevector(a, b, 0, 1, 2, 3, 16, 17, 18, 19, 8, 9, 10, 11, 24, 25, 26, 27);
            r[p + 4] = __builtin_shufflevector(a, b, 4, 5, 6, 7, 20, 21, 22, 23, 12, 13, 14, 15, 28, 29, 30, 31);
        }
        for (int p = 0; p < 16; ++p) {
            if ((p & 2) != 0) continue;
            const F a = r[p], b = r[p + 2];
            r[p] = __builtin_shufflevector(a, b, 0, 1, 16, 17, 4, 5, 20, 21, 8, 9, 24, 25, 12, 13, 28, 29);
            r[p + 2] = __builtin_shufflevector(a, b, 2, 3, 18, 19, 6, 7, 22, 23, 10, 11, 26, 27, 14, 15, 30, 31);
        }
        for (int p = 0; p < 16; p += 2) {
            const F a = r[p], b = r[p + 1];
            r[p] = __builtin_shufflevector(a, b, 0, 16, 2, 18, 4, 20, 6, 22, 8, 24, 10, 26, 12, 28, 14, 30);
            r[p + 1] = __builtin_shufflevector(a, b, 1, 17, 3, 19, 5, 21, 7, 23, 9, 25, 11, 27, 13, 29, 15, 31);
        }
    }
};

// The baseline build of the sixteen lanes.
namespace lanes16 {
using L = Lanes16;
#include "analysis/TransformKernels.inl"
}  // namespace lanes16

#if FL_X86_VECTORS
// ---- four lanes: the x86-64 baseline ------------------------------------
namespace sse2 {
struct L {
    static constexpr int32_t W = 4;
    typedef float F __attribute__((vector_size(16)));
    static constexpr int32_t WD = 2;
    typedef float F2 __attribute__((vector_size(8)));
    typedef double D __attribute__((vector_size(16)));
    typedef int32_t I __attribute__((vector_size(16)));
    [[gnu::always_inline]] static F load(const float* p) {
        F v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    [[gnu::always_inline]] static void store(float* p, F v) { std::memcpy(p, &v, sizeof v); }
    [[gnu::always_inline]] static F splat(float v) { return F{v, v, v, v}; }
    [[gnu::always_inline]] static D splatd(double v) { return D{v, v}; }
    [[gnu::always_inline]] static D loadWide(const float* p) {
        F2 v;
        std::memcpy(&v, p, sizeof v);
        return __builtin_convertvector(v, D);
    }
    [[gnu::always_inline]] static F absval(F v) { return reinterpret_cast<F>(reinterpret_cast<I>(v) & 0x7fffffff); }
    [[gnu::always_inline]] static float maxLane(F v) {
        float m = v[0];
        for (int lane = 1; lane < W; ++lane) m = v[lane] > m ? v[lane] : m;
        return m;
    }
    [[gnu::always_inline]] static double maxLane(D v) {
        double m = v[0];
        for (int lane = 1; lane < WD; ++lane) m = v[lane] > m ? v[lane] : m;
        return m;
    }
    [[gnu::always_inline]] static void transpose(F* r) {
        const F t0 = __builtin_shufflevector(r[0], r[1], 0, 4, 1, 5);
        const F t1 = __builtin_shufflevector(r[0], r[1], 2, 6, 3, 7);
        const F t2 = __builtin_shufflevector(r[2], r[3], 0, 4, 1, 5);
        const F t3 = __builtin_shufflevector(r[2], r[3], 2, 6, 3, 7);
        r[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
        r[1] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
        r[2] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
        r[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
    }
};
#include "analysis/TransformKernels.inl"
}  // namespace sse2

// ---- eight lanes: AVX, chosen at run time --------------------------------
// Only the lanes widen: the operations are the same single-precision ones,
// and the target adds no fused multiply-add (nor would -ffp-contract=off
// allow one).
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx")
#endif
namespace avx {
struct L {
    static constexpr int32_t W = 8;
    typedef float F __attribute__((vector_size(32)));
    static constexpr int32_t WD = 4;
    typedef float F4 __attribute__((vector_size(16)));
    typedef double D __attribute__((vector_size(32)));
    typedef int32_t I __attribute__((vector_size(32)));
    [[gnu::always_inline]] static F load(const float* p) {
        F v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    [[gnu::always_inline]] static void store(float* p, F v) { std::memcpy(p, &v, sizeof v); }
    [[gnu::always_inline]] static F splat(float v) { return F{v, v, v, v, v, v, v, v}; }
    [[gnu::always_inline]] static D splatd(double v) { return D{v, v, v, v}; }
    [[gnu::always_inline]] static D loadWide(const float* p) {
        F4 v;
        std::memcpy(&v, p, sizeof v);
        return __builtin_convertvector(v, D);
    }
    [[gnu::always_inline]] static F absval(F v) { return reinterpret_cast<F>(reinterpret_cast<I>(v) & 0x7fffffff); }
    [[gnu::always_inline]] static float maxLane(F v) {
        float m = v[0];
        for (int lane = 1; lane < W; ++lane) m = v[lane] > m ? v[lane] : m;
        return m;
    }
    [[gnu::always_inline]] static double maxLane(D v) {
        double m = v[0];
        for (int lane = 1; lane < WD; ++lane) m = v[lane] > m ? v[lane] : m;
        return m;
    }
    [[gnu::always_inline]] static void transpose(F* r) {
        F t[8];
        for (int p = 0; p < 8; p += 2) {
            t[p] = __builtin_shufflevector(r[p], r[p + 1], 0, 8, 1, 9, 4, 12, 5, 13);
            t[p + 1] = __builtin_shufflevector(r[p], r[p + 1], 2, 10, 3, 11, 6, 14, 7, 15);
        }
        F u[8];
        for (int p = 0; p < 8; p += 4) {
            u[p] = __builtin_shufflevector(t[p], t[p + 2], 0, 1, 8, 9, 4, 5, 12, 13);
            u[p + 1] = __builtin_shufflevector(t[p], t[p + 2], 2, 3, 10, 11, 6, 7, 14, 15);
            u[p + 2] = __builtin_shufflevector(t[p + 1], t[p + 3], 0, 1, 8, 9, 4, 5, 12, 13);
            u[p + 3] = __builtin_shufflevector(t[p + 1], t[p + 3], 2, 3, 10, 11, 6, 7, 14, 15);
        }
        for (int p = 0; p < 4; ++p) {
            r[p] = __builtin_shufflevector(u[p], u[p + 4], 0, 1, 2, 3, 8, 9, 10, 11);
            r[p + 4] = __builtin_shufflevector(u[p], u[p + 4], 4, 5, 6, 7, 12, 13, 14, 15);
        }
    }
};
#include "analysis/TransformKernels.inl"
}  // namespace avx
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
// ---- sixteen lanes: AVX-512F, chosen at run time ---------------------------
// The same template as lanes16; AVX-512F has no fused multiply-add that the
// compiler may use here either (-ffp-contract=off).
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f")
#endif
namespace avx512 {
using L = Lanes16;
#include "analysis/TransformKernels.inl"
}  // namespace avx512
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif  // FL_X86_VECTORS

#if FL_ARM_VECTORS
// ---- four lanes: Advanced SIMD, the arm64 baseline -----------------------
// The butterflies stay separate multiplies, subtractions and additions:
// aarch64 compilers fuse a * b - c * d into FMLS/FMLA when allowed to, which
// rounds once where the plain algorithm rounds twice. -ffp-contract=off
// forbids it, for the operators below as for the intrinsics (vmulq_f32 and
// vsubq_f32 are the same operations to the compiler). Two doubles a
// register, as on x86.
namespace neon {
struct L {
    static constexpr int32_t W = 4;
    using F = float32x4_t;
    static constexpr int32_t WD = 2;
    using D = float64x2_t;
    [[gnu::always_inline]] static F load(const float* p) { return vld1q_f32(p); }
    [[gnu::always_inline]] static void store(float* p, F v) { vst1q_f32(p, v); }
    [[gnu::always_inline]] static F splat(float v) { return vdupq_n_f32(v); }
    [[gnu::always_inline]] static D splatd(double v) { return vdupq_n_f64(v); }
    [[gnu::always_inline]] static D loadWide(const float* p) { return vcvt_f64_f32(vld1_f32(p)); }
    // Clears the sign bit only, NaNs included, as fabs does.
    [[gnu::always_inline]] static F absval(F v) { return vabsq_f32(v); }
    [[gnu::always_inline]] static float maxLane(F v) {
        float m = vgetq_lane_f32(v, 0);
        for (int lane = 1; lane < W; ++lane) m = v[lane] > m ? v[lane] : m;
        return m;
    }
    [[gnu::always_inline]] static double maxLane(D v) {
        const double a = vgetq_lane_f64(v, 0);
        const double b = vgetq_lane_f64(v, 1);
        return b > a ? b : a;
    }
    // Two rounds of interleaving: 32-bit lanes of row pairs, then 64-bit
    // halves (ZIP1/ZIP2), eight instructions for the 4x4 block.
    [[gnu::always_inline]] static void transpose(F* r) {
        const F t0 = vzip1q_f32(r[0], r[1]);
        const F t1 = vzip2q_f32(r[0], r[1]);
        const F t2 = vzip1q_f32(r[2], r[3]);
        const F t3 = vzip2q_f32(r[2], r[3]);
        auto zip1d = [](F a, F b) {
            return vreinterpretq_f32_f64(vzip1q_f64(vreinterpretq_f64_f32(a), vreinterpretq_f64_f32(b)));
        };
        auto zip2d = [](F a, F b) {
            return vreinterpretq_f32_f64(vzip2q_f64(vreinterpretq_f64_f32(a), vreinterpretq_f64_f32(b)));
        };
        r[0] = zip1d(t0, t2);
        r[1] = zip2d(t0, t2);
        r[2] = zip1d(t1, t3);
        r[3] = zip2d(t1, t3);
    }
};
#include "analysis/TransformKernels.inl"
}  // namespace neon
#endif  // FL_ARM_VECTORS

namespace {

// One kernel's loops.
struct Kernel {
    void (*transform)(float*, float*, const float*, const float*);
    int32_t (*strongestBin)(const float*, const float*);
    float (*peakLevel)(const float*, int32_t);
};

#define FL_KERNEL(ns) \
    Kernel { ns::transformAll, ns::strongestBinAll, ns::peakLevelAll }

// An unsupported kernel runs the scalar loops.
Kernel kernelFor(Isa isa) {
    if (!supports(isa)) return FL_KERNEL(scalar);
    switch (isa) {
#if FL_X86_VECTORS
        case Isa::Sse2:
            return FL_KERNEL(sse2);
        case Isa::Avx:
            return FL_KERNEL(avx);
        case Isa::Avx512:
            return FL_KERNEL(avx512);
#endif
#if FL_ARM_VECTORS
        case Isa::Neon:
            return FL_KERNEL(neon);
#endif
        case Isa::Lanes16:
            return FL_KERNEL(lanes16);
        default:
            return FL_KERNEL(scalar);
    }
}

#undef FL_KERNEL

}  // namespace

const char* isaName(Isa isa) {
    switch (isa) {
        case Isa::Scalar:
            return "scalar";
        case Isa::Sse2:
            return "sse2";
        case Isa::Avx:
            return "avx";
        case Isa::Avx512:
            return "avx512";
        case Isa::Neon:
            return "neon";
        case Isa::Lanes16:
            return "lanes16";
    }
    return "?";
}

bool supports(Isa isa) {
    switch (isa) {
        case Isa::Scalar:
        case Isa::Lanes16:
            return true;
        case Isa::Sse2:
            return FL_X86_VECTORS != 0;
        case Isa::Avx:
        case Isa::Avx512:
#if FL_X86_VECTORS
            // These check the operating system's support for the wide
            // registers too (it must save them on a switch). The init makes
            // them safe even before constructors have run.
            __builtin_cpu_init();
            return isa == Isa::Avx ? __builtin_cpu_supports("avx") != 0 : __builtin_cpu_supports("avx512f") != 0;
#else
            return false;
#endif
        case Isa::Neon:
            return FL_ARM_VECTORS != 0;
    }
    return false;
}

Isa widestIsa() {
    for (const Isa isa : {Isa::Avx512, Isa::Avx, Isa::Sse2, Isa::Neon}) {
        if (supports(isa)) return isa;
    }
    return Isa::Scalar;
}

bool kernelNamed(const char* name, Isa& isa, std::string& error) {
    if (name == nullptr || *name == '\0') {
        isa = widestIsa();
        return true;
    }
    std::string known;
    std::string here;
    for (const Isa candidate : kAllIsas) {
        if (std::strcmp(name, isaName(candidate)) == 0) {
            if (supports(candidate)) {
                isa = candidate;
                return true;
            }
            for (const Isa runs : kAllIsas) {
                if (!supports(runs)) continue;
                here += here.empty() ? "" : ", ";
                here += isaName(runs);
            }
            error = std::string(kKernelVariable) + ": kernel \"" + name + "\" does not run on this machine; it runs " +
                    here;
            return false;
        }
        known += known.empty() ? "" : ", ";
        known += isaName(candidate);
    }
    error = std::string(kKernelVariable) + ": unknown kernel \"" + name + "\"; the kernels are " + known;
    return false;
}

Isa preferredIsa() {
    static const Isa chosen = [] {
        Isa isa = widestIsa();
        std::string error;
        // Read once, before threads that could change the environment exist
        // (the check below runs before main).
        if (!kernelNamed(std::getenv(kKernelVariable), isa, error)) isa = widestIsa();  // NOLINT(concurrency-mt-unsafe)
        return isa;
    }();
    return chosen;
}

void checkKernelVariable() {
    Isa isa = Isa::Scalar;
    std::string error;
    if (kernelNamed(std::getenv(kKernelVariable), isa, error)) return;  // NOLINT(concurrency-mt-unsafe)
    std::fprintf(stderr, "%s\n", error.c_str());
    std::fflush(stderr);
    std::_Exit(2);
}

namespace {
// A wrong name is refused at start, not when the first block is analysed.
[[maybe_unused]] const bool kKernelVariableChecked = (checkKernelVariable(), true);
}  // namespace

void prepare() { (void)twiddles(); }

void transform(float* re, float* im, Isa isa) {
    const TwiddleTable& tw = twiddles();
    kernelFor(isa).transform(re, im, tw.cosine, tw.sine);
}

int32_t strongestBin(const float* re, const float* im, Isa isa) { return kernelFor(isa).strongestBin(re, im); }

float peakLevel(const float* samples, int32_t count, Isa isa) {
    if (count <= 0) return 0.0f;
    return kernelFor(isa).peakLevel(samples, count);
}

}  // namespace analysis::fast
