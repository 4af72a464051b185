// The analyzer's loops, written once for any vector width.
//
// Included by FastTransform.cpp inside one namespace per instruction set, each
// of which first defines `L`, the lane traits:
//   L::W                 lanes per vector (1, 4, 8 or 16)
//   L::F                 W floats
//   L::D, L::WD          WD doubles
//   L::load, L::store    unaligned W floats; L::loadWide: WD floats, widened
//   L::splat, L::splatd, L::absval, L::maxLane, L::transpose (W rows of W)
// No includes here: the file lands inside a namespace.
//
// Every float operation below is one the plain algorithm also performs, on
// the same operands in the same order; only independent operations are
// regrouped. That is why the results are the same bits.

namespace {

// The loops over a pass's registers must unroll completely, or the arrays
// that stand for the registers end up in memory.
#ifndef FL_UNROLL
#if defined(__clang__)
#define FL_UNROLL _Pragma("clang loop unroll(full)")
#else
#define FL_UNROLL _Pragma("GCC unroll 32")
#endif
#endif

using F = L::F;
using D = L::D;
constexpr int32_t W = L::W;

constexpr int32_t kN = 32768;
constexpr int32_t kHalf = kN / 2;

// The bit reversal moves 16x16 tiles: index = a (4 bits) | m (7 bits) | b
// (4 bits) goes to rev(b) | rev(m) | rev(a), so tile m lands, transposed and
// with rows and columns reversed, on tile rev(m). A tile row is 16 floats,
// one cache line. Strides are pointer-sized, so that offsets are computed
// in the width they are used in.
constexpr std::ptrdiff_t kTileRowStride = 2048;  // 2^11 floats between rows a and a+1
constexpr int32_t kTileCount = 128;              // 2^7 tiles
constexpr std::ptrdiff_t kTileSide = 16;
constexpr uint8_t kRev4[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};

constexpr int32_t rev7(int32_t m) {
    int32_t r = 0;
    for (int bit = 0; bit < 7; ++bit) r |= ((m >> bit) & 1) << (6 - bit);
    return r;
}

// The plain algorithm's butterfly, operation for operation:
//   t1 = re1*c - im1*s; t2 = im1*c + re1*s;
//   re1 = re0 - t1; re0 = re0 + t1; im1 = im0 - t2; im0 = im0 + t2.
[[gnu::always_inline]] inline void butterfly(F& re0, F& im0, F& re1, F& im1, F c, F s) {
    const F t1 = re1 * c - im1 * s;
    const F t2 = im1 * c + re1 * s;
    re1 = re0 - t1;
    re0 = re0 + t1;
    im1 = im0 - t2;
    im0 = im0 + t2;
}

// The same butterfly with one twiddle for every lane: the scalar operand
// widens inside the multiplication, so no register is spent on a broadcast
// copy of it (the products are those of the splatted twiddle, bit for bit).
[[gnu::always_inline]] inline void butterflyAllLanes(F& re0, F& im0, F& re1, F& im1, float c, float s) {
    const F t1 = re1 * c - im1 * s;
    const F t2 = im1 * c + re1 * s;
    re1 = re0 - t1;
    re0 = re0 + t1;
    im1 = im0 - t2;
    im0 = im0 + t2;
}

// The tile pass does the first stages along a destination row, 8 elements
// of it at a time (distances 1, 2, 4), or all 16 (distances 1 .. 8) when the
// vectors are 16 lanes wide: then a transpose needs 16 rows, and the stage of
// distance 8, which a 16-lane vector cannot do across its own lanes in the
// later passes, is done here instead.
constexpr int32_t kTileStages = W > 8 ? 4 : 3;
constexpr int32_t kSpan = 1 << kTileStages;

// Tile `src` (16 rows of 16, a local copy) goes to its place `dst` in the
// arrays, and on the way through the registers gets the first stages. Those
// stages work along a destination row, which is a source column: with source
// rows loaded as vectors, each lane holds one destination row, so the
// butterflies run down the lanes with one twiddle for all of them, and a
// transpose at the end turns lanes back into rows.
[[gnu::always_inline]] inline void tileFirstStages(const float* srcRe, const float* srcIm, float* dstRe, float* dstIm,
                                                   const float* cosTab, const float* sinTab) {
    for (int32_t lane = 0; lane < kTileSide; lane += W) {
        for (int32_t half = 0; half < kTileSide; half += kSpan) {
            // Element t of a destination row (t = column within this span)
            // comes from source row rev4(half + t).
            F re[kSpan], im[kSpan];
            // Groups of rows (eight at sixteen lanes, else four) take the
            // stages within a group one after the other, the next group's
            // rows loaded only then, so that fewer rows are held at once;
            // the longer distances then join the groups. Distance d pairs t
            // with t + d; its twiddle is number t mod d of that stage (the
            // span starts a group of every one of them).
            constexpr int32_t kGroup = W > 8 ? 8 : 4;
            FL_UNROLL
            for (int32_t first = 0; first < kSpan; first += kGroup) {
                FL_UNROLL
                for (int32_t t = first; t < first + kGroup; ++t) {
                    const int32_t row = kRev4[half + t];
                    re[t] = L::load(srcRe + row * kTileSide + lane);
                    im[t] = L::load(srcIm + row * kTileSide + lane);
                }
                FL_UNROLL
                for (int32_t d = 1; d < kGroup; d *= 2) {
                    FL_UNROLL
                    for (int32_t t = first; t < first + kGroup; ++t) {
                        if ((t & d) != 0) continue;
                        const int32_t at = d + (t & (d - 1));
                        butterflyAllLanes(re[t], im[t], re[t + d], im[t + d], cosTab[at], sinTab[at]);
                    }
                }
            }
            FL_UNROLL
            for (int32_t d = kGroup; d < kSpan; d *= 2) {
                FL_UNROLL
                for (int32_t t = 0; t < kSpan; ++t) {
                    if ((t & d) != 0) continue;
                    const int32_t at = d + (t & (d - 1));
                    butterflyAllLanes(re[t], im[t], re[t + d], im[t + d], cosTab[at], sinTab[at]);
                }
            }
            FL_UNROLL
            for (int32_t block = 0; block < kSpan; block += W) {
                L::transpose(re + block);
                L::transpose(im + block);
                FL_UNROLL
                for (int32_t u = 0; u < W; ++u) {
                    const std::ptrdiff_t offset = kRev4[lane + u] * kTileRowStride + half + block;
                    L::store(dstRe + offset, re[block + u]);
                    L::store(dstIm + offset, im[block + u]);
                }
            }
        }
    }
}

[[gnu::always_inline]] inline void copyTile(const float* from, float* to) {
    for (int32_t row = 0; row < kTileSide; ++row) {
        for (int32_t col = 0; col < kTileSide; col += W) {
            L::store(to + row * kTileSide + col, L::load(from + row * kTileRowStride + col));
        }
    }
}

// The bit reversal fused with the first stages. A tile and its partner are
// both copied out before either place is written.
inline void reverseAndFirstStages(float* re, float* im, const float* cosTab, const float* sinTab) {
    alignas(64) float aRe[kTileSide * kTileSide], aIm[kTileSide * kTileSide];
    alignas(64) float bRe[kTileSide * kTileSide], bIm[kTileSide * kTileSide];
    for (int32_t m = 0; m < kTileCount; ++m) {
        const int32_t partner = rev7(m);
        if (partner < m) continue;  // done together with its partner
        copyTile(re + m * kTileSide, aRe);
        copyTile(im + m * kTileSide, aIm);
        if (partner == m) {
            tileFirstStages(aRe, aIm, re + m * kTileSide, im + m * kTileSide, cosTab, sinTab);
        } else {
            copyTile(re + partner * kTileSide, bRe);
            copyTile(im + partner * kTileSide, bIm);
            tileFirstStages(aRe, aIm, re + partner * kTileSide, im + partner * kTileSide, cosTab, sinTab);
            tileFirstStages(bRe, bIm, re + m * kTileSide, im + m * kTileSide, cosTab, sinTab);
        }
    }
}

// K stages at once (1 or 2), distances h, .. 2^(K-1) h, over [begin, end): the
// 2^K elements i + j*h (j < 2^K, i = group start + g, g < h) stay in
// registers through all of them. Stage 2^s h pairs j with j + 2^s where bit
// s of j is clear, with that stage's twiddle (j mod 2^s) h + g, exactly the
// pairs and twiddles the plain algorithm gives those elements, one stage
// after the other. The twiddles of distance D sit at [D, 2D) of the table,
// so a pass reads [h, 2^K h). Needs h >= W.
template <int32_t K>
inline void fusedStages(float* re, float* im, std::ptrdiff_t begin, std::ptrdiff_t end, std::ptrdiff_t h,
                        const float* cosTab, const float* sinTab) {
    constexpr int32_t M = 1 << K;
    for (std::ptrdiff_t base = begin; base < end; base += M * h) {
        float* r0 = re + base;
        float* i0 = im + base;
        for (std::ptrdiff_t g = 0; g < h; g += W) {
            F xr[static_cast<std::size_t>(M)], xi[static_cast<std::size_t>(M)];
            FL_UNROLL
            for (int32_t j = 0; j < M; ++j) {
                xr[j] = L::load(r0 + j * h + g);
                xi[j] = L::load(i0 + j * h + g);
            }
            FL_UNROLL
            for (int32_t d = 1; d < M; d *= 2) {
                FL_UNROLL
                for (int32_t j = 0; j < M; ++j) {
                    if ((j & d) != 0) continue;
                    const std::ptrdiff_t at = (d + (j & (d - 1))) * h + g;
                    butterfly(xr[j], xi[j], xr[j + d], xi[j + d], L::load(cosTab + at), L::load(sinTab + at));
                }
            }
            FL_UNROLL
            for (int32_t j = 0; j < M; ++j) {
                L::store(r0 + j * h + g, xr[j]);
                L::store(i0 + j * h + g, xi[j]);
            }
        }
    }
}

inline void stagesPass(int32_t k, float* re, float* im, std::ptrdiff_t begin, std::ptrdiff_t end, std::ptrdiff_t h,
                       const float* cosTab, const float* sinTab) {
    if (k == 2) {
        fusedStages<2>(re, im, begin, end, h, cosTab, sinTab);
    } else {
        fusedStages<1>(re, im, begin, end, h, cosTab, sinTab);
    }
}

// Passes whose groups fit in this many elements run block by block, so one
// block (32 KiB of real and imaginary parts, the first-level cache of the
// machines measured) stays there through all of them. A cache block of the
// frame, not one of the audio blocks capture/ gathers.
constexpr int32_t kCacheBlock = 4096;

constexpr int32_t kStages = 15;
static_assert(1 << kStages == kN, "one stage per bit of the index");

// Stages per pass after the tile pass: twos, and a one at the end when the
// count is odd. Threes were measured too: 16 vectors of data and their
// twiddles spill out of AVX's 16 registers, and even with AVX-512's 32 the
// passes of three were slower on the machines at hand.
struct Schedule {
    int32_t count = 0;
    int32_t stages[kStages] = {};
};

constexpr Schedule schedule() {
    Schedule plan;
    int32_t left = kStages - kTileStages;
    while (left > 0) {
        const int32_t k = left >= 2 ? 2 : 1;
        plan.stages[plan.count++] = k;
        left -= k;
    }
    return plan;
}

constexpr Schedule kSchedule = schedule();
static_assert((1 << kTileStages) >= W, "the passes after the tile pass need a distance of at least W");

void transformAll(float* re, float* im, const float* cosTab, const float* sinTab) {
    reverseAndFirstStages(re, im, cosTab, sinTab);
    // The passes whose groups fit in a block run on one block before the
    // next is touched; the rest go over the whole frame.
    int32_t blocked = 0;
    std::ptrdiff_t wideFrom = std::ptrdiff_t{1} << kTileStages;
    while (blocked < kSchedule.count && (wideFrom << kSchedule.stages[blocked]) <= kCacheBlock) {
        wideFrom <<= kSchedule.stages[blocked];
        ++blocked;
    }
    for (std::ptrdiff_t begin = 0; begin < kN; begin += kCacheBlock) {
        std::ptrdiff_t h = std::ptrdiff_t{1} << kTileStages;
        for (int32_t p = 0; p < blocked; ++p) {
            stagesPass(kSchedule.stages[p], re, im, begin, begin + kCacheBlock, h, cosTab, sinTab);
            h <<= kSchedule.stages[p];
        }
    }
    std::ptrdiff_t h = wideFrom;
    for (int32_t p = blocked; p < kSchedule.count; ++p) {
        stagesPass(kSchedule.stages[p], re, im, 0, kN, h, cosTab, sinTab);
        h <<= kSchedule.stages[p];
    }
}

// The search in chunks: a chunk whose largest squared magnitude is not above
// the square of the best so far cannot hold a winner (the square root is
// correctly rounded and monotonic, and the square of a float is exact in
// double), so only the few chunks that can are searched bin by bin with the
// plain rule. NaN squares never enter the chunk maximum, as NaN never wins.
constexpr int32_t kSearchChunk = 64;

int32_t strongestBinAll(const float* re, const float* im) {
    float best = 0.0f;
    int32_t k = 0;
    for (int32_t base = 0; base < kHalf; base += kSearchChunk) {
        D chunkMax = L::splatd(-1.0);
        for (int32_t b = base; b < base + kSearchChunk; b += L::WD) {
            const D r = L::loadWide(re + b);
            const D i = L::loadWide(im + b);
            const D q = r * r + i * i;
            chunkMax = q > chunkMax ? q : chunkMax;
        }
        const double bound = static_cast<double>(best) * static_cast<double>(best);
        if (!(L::maxLane(chunkMax) > bound)) continue;
        for (int32_t b = base; b < base + kSearchChunk; ++b) {
            const auto r = static_cast<double>(re[b]);
            const auto i = static_cast<double>(im[b]);
            const double m = std::sqrt(r * r + i * i);
            if (m > static_cast<double>(best)) {
                best = static_cast<float>(m);
                k = b;
            }
        }
    }
    return k;
}

// Absolute values are never -0.0, so the largest is one bit pattern and the
// lanes may be searched in any order.
float peakLevelAll(const float* samples, int32_t count) {
    F lanesMax = L::splat(0.0f);
    int32_t i = 0;
    for (; i + W <= count; i += W) {
        const F level = L::absval(L::load(samples + i));
        lanesMax = level > lanesMax ? level : lanesMax;
    }
    float peak = L::maxLane(lanesMax);
    for (; i < count; ++i) {
        const float level = std::fabs(samples[i]);
        if (level > peak) peak = level;
    }
    return peak;
}

}  // namespace
