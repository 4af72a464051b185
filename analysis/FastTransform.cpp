#include "analysis/FastTransform.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "analysis/FastFourier.h"
#include "analysis/KernelBuilds.h"
#include "analysis/Twiddle.h"

#if defined(__FAST_MATH__)
#error "the analysis must round every single-precision operation on its own: no -ffast-math"
#endif

#if FL_ARM_VECTORS
#include <arm_neon.h>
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
                const Twiddle twiddle = twiddleAt(angle);
                angle = nextTwiddleAngle(angle, h);
                cosine[h + g] = twiddle.cosine;
                sine[h + g] = twiddle.sine;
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

// ---- W lanes of generic vectors: four, eight or sixteen -------------------
// One set of traits for every build of generic vectors: the compiler gives
// them the registers of the instruction set of the build they are used in
// (sse2: four lanes, one SSE2 register; avx: eight, one AVX register;
// avx512: sixteen, one AVX-512 register; lanes16: sixteen, four SSE2 or
// Advanced SIMD registers each, the very same operations on the same lanes).
// The functions are always inlined, so each build compiles them with its own
// instruction set; nothing of theirs crosses a call, which is why the
// warning about passing such vectors without AVX or AVX-512 does not matter
// here (GCC gives it at the end of the file, so it is off to the end).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

// A vector of V's lanes, each `v`: written out lane by lane, not V{} + v,
// since +0.0 + -0.0 is +0.0, and the twiddles hold -0.0.
template <typename V, typename S, std::size_t... Lane>
[[gnu::always_inline]] inline V splatLanes(S v, std::index_sequence<Lane...> /*lanes*/) {
    return V{((void)Lane, v)...};
}

// N lanes of T as one generic vector. GCC gives a vector whose size
// depends on a template argument its type only where it is instantiated,
// so the lane traits name theirs through this.
template <typename T, std::size_t N>
struct Vector {
    typedef T type __attribute__((vector_size(N * sizeof(T))));
};

template <int32_t Lanes>
struct VectorLanes {
    static_assert(Lanes == 4 || Lanes == 8 || Lanes == 16, "a transpose is written for 4, 8 and 16 lanes");
    static constexpr int32_t W = Lanes;
    static constexpr int32_t WD = Lanes / 2;
    using F = typename Vector<float, static_cast<std::size_t>(W)>::type;
    using HalfF = typename Vector<float, static_cast<std::size_t>(WD)>::type;
    using D = typename Vector<double, static_cast<std::size_t>(WD)>::type;
    using I = typename Vector<int32_t, static_cast<std::size_t>(W)>::type;
    [[gnu::always_inline]] static F load(const float* p) {
        F v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    [[gnu::always_inline]] static void store(float* p, F v) { std::memcpy(p, &v, sizeof v); }
    [[gnu::always_inline]] static F splat(float v) {
        return splatLanes<F>(v, std::make_index_sequence<static_cast<std::size_t>(W)>());
    }
    [[gnu::always_inline]] static D splatd(double v) {
        return splatLanes<D>(v, std::make_index_sequence<static_cast<std::size_t>(WD)>());
    }
    [[gnu::always_inline]] static D loadWide(const float* p) {
        HalfF v;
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
    // W rows of W lanes, transposed in place; each width has its own
    // shuffles.
    [[gnu::always_inline]] static void transpose(F* r) {
        if constexpr (W == 4) {
            const F t0 = __builtin_shufflevector(r[0], r[1], 0, 4, 1, 5);
            const F t1 = __builtin_shufflevector(r[0], r[1], 2, 6, 3, 7);
            const F t2 = __builtin_shufflevector(r[2], r[3], 0, 4, 1, 5);
            const F t3 = __builtin_shufflevector(r[2], r[3], 2, 6, 3, 7);
            r[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
            r[1] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
            r[2] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
            r[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
        } else if constexpr (W == 8) {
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
        } else {
            // Row p and row p + k trade the elements whose column has bit k set in
            // one and clear in the other; done for k = 8, 4, 2, 1 that swaps every
            // bit of the row with that of the column, which is the transpose.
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
    }
};

// ---- four lanes: the x86-64 baseline, and the baseline build of sixteen ----
#if FL_X86_VECTORS
namespace sse2 {
using L = VectorLanes<4>;
#include "analysis/TransformKernels.inl"
}  // namespace sse2
#endif  // FL_X86_VECTORS

// The sixteen lanes of avx512 built for the baseline instruction set.
namespace lanes16 {
using L = VectorLanes<16>;
#include "analysis/TransformKernels.inl"
}  // namespace lanes16

#if FL_X86_VECTORS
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
using L = VectorLanes<8>;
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
using L = VectorLanes<16>;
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
