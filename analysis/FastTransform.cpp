#include "analysis/FastTransform.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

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
    alignas(64) float sine[kFrameLength];  // already negated: s = -sin(angle)

    TwiddleTable() : cosine{}, sine{} {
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

bool supports(Isa isa) {
    switch (isa) {
        case Isa::Scalar:
            return true;
        case Isa::Sse2:
            return FL_X86_VECTORS != 0;
        case Isa::Avx:
#if FL_X86_VECTORS
            // Checks the operating system's support for the wide registers
            // too. The init makes it safe even before constructors have run.
            __builtin_cpu_init();
            return __builtin_cpu_supports("avx");
#else
            return false;
#endif
        case Isa::Neon:
            return FL_ARM_VECTORS != 0;
    }
    return false;
}

Isa preferredIsa() {
    static const Isa isa = supports(Isa::Avx)    ? Isa::Avx
                           : supports(Isa::Sse2) ? Isa::Sse2
                           : supports(Isa::Neon) ? Isa::Neon
                                                 : Isa::Scalar;
    return isa;
}

void prepare() { (void)twiddles(); }

void transform(float* re, float* im, Isa isa) {
    const TwiddleTable& tw = twiddles();
    if (!supports(isa)) isa = Isa::Scalar;
    switch (isa) {
#if FL_X86_VECTORS
        case Isa::Avx:
            avx::transformAll(re, im, tw.cosine, tw.sine);
            return;
        case Isa::Sse2:
            sse2::transformAll(re, im, tw.cosine, tw.sine);
            return;
#endif
#if FL_ARM_VECTORS
        case Isa::Neon:
            neon::transformAll(re, im, tw.cosine, tw.sine);
            return;
#endif
        default:
            scalar::transformAll(re, im, tw.cosine, tw.sine);
            return;
    }
}

int32_t strongestBin(const float* re, const float* im, Isa isa) {
    if (!supports(isa)) isa = Isa::Scalar;
    switch (isa) {
#if FL_X86_VECTORS
        case Isa::Avx:
            return avx::strongestBinAll(re, im);
        case Isa::Sse2:
            return sse2::strongestBinAll(re, im);
#endif
#if FL_ARM_VECTORS
        case Isa::Neon:
            return neon::strongestBinAll(re, im);
#endif
        default:
            return scalar::strongestBinAll(re, im);
    }
}

float peakLevel(const float* samples, int32_t count, Isa isa) {
    if (count <= 0) return 0.0f;
    if (!supports(isa)) isa = Isa::Scalar;
    switch (isa) {
#if FL_X86_VECTORS
        case Isa::Avx:
            return avx::peakLevelAll(samples, count);
        case Isa::Sse2:
            return sse2::peakLevelAll(samples, count);
#endif
#if FL_ARM_VECTORS
        case Isa::Neon:
            return neon::peakLevelAll(samples, count);
#endif
        default:
            return scalar::peakLevelAll(samples, count);
    }
}

}  // namespace analysis::fast
