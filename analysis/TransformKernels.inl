// The analyzer's loops, written once for any vector width.
//
// Included by FastTransform.cpp inside one namespace per instruction set, each
// of which first defines `L`, the lane traits:
//   L::W                 lanes per vector (1, 4 or 8)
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

// Tile `src` (16 rows of 16, a local copy) goes to its place `dst` in the
// arrays, and on the way through the registers gets the first three stages
// (distances 1, 2, 4). Those stages work along a destination row, which is
// a source column: with source rows loaded as vectors, each lane holds one
// destination row, so the butterflies run down the lanes with one twiddle
// for all of them, and a transpose at the end turns lanes back into rows.
[[gnu::always_inline]] inline void tileFirstStages(const float* srcRe, const float* srcIm, float* dstRe, float* dstIm,
                                                   const float* cosTab, const float* sinTab) {
    const F c1 = L::splat(cosTab[1]), s1 = L::splat(sinTab[1]);
    const F c2[2] = {L::splat(cosTab[2]), L::splat(cosTab[3])};
    const F s2[2] = {L::splat(sinTab[2]), L::splat(sinTab[3])};
    const F c4[4] = {L::splat(cosTab[4]), L::splat(cosTab[5]), L::splat(cosTab[6]), L::splat(cosTab[7])};
    const F s4[4] = {L::splat(sinTab[4]), L::splat(sinTab[5]), L::splat(sinTab[6]), L::splat(sinTab[7])};
    for (int32_t lane = 0; lane < kTileSide; lane += W) {
        for (int32_t half = 0; half < kTileSide; half += 8) {
            // Element t of a destination row (t = column within the 8-column
            // half) comes from source row rev4(half + t).
            F re[8], im[8];
            for (int32_t t = 0; t < 8; ++t) {
                const int32_t row = kRev4[half + t];
                re[t] = L::load(srcRe + row * kTileSide + lane);
                im[t] = L::load(srcIm + row * kTileSide + lane);
            }
            for (int32_t t = 0; t < 8; t += 2) butterfly(re[t], im[t], re[t + 1], im[t + 1], c1, s1);
            for (int32_t t = 0; t < 8; t += 4) {
                butterfly(re[t], im[t], re[t + 2], im[t + 2], c2[0], s2[0]);
                butterfly(re[t + 1], im[t + 1], re[t + 3], im[t + 3], c2[1], s2[1]);
            }
            for (int32_t t = 0; t < 4; ++t) butterfly(re[t], im[t], re[t + 4], im[t + 4], c4[t], s4[t]);
            for (int32_t block = 0; block < 8; block += W) {
                L::transpose(re + block);
                L::transpose(im + block);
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

// 1. Bit reversal fused with the stages of distance 1, 2 and 4. A tile and
//    its partner are both copied out before either place is written.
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

// 2. Two stages at once, distances h and 2h, over [begin, end): the quad
//    i, i+h, i+2h, i+3h gets stage h (pairs i|i+h and i+2h|i+3h, twiddle g)
//    and then stage 2h (pairs i|i+2h with twiddle g, i+h|i+3h with twiddle
//    g+h), g = i - group start, while it stays in registers. The twiddles of
//    distance h sit at [h, 2h) of the table, so this pass reads [h, 4h).
//    Needs h >= W.
inline void twoStages(float* re, float* im, std::ptrdiff_t begin, std::ptrdiff_t end, std::ptrdiff_t h,
                      const float* cosTab, const float* sinTab) {
    for (std::ptrdiff_t base = begin; base < end; base += 4 * h) {
        float* r0 = re + base;
        float* i0 = im + base;
        for (std::ptrdiff_t g = 0; g < h; g += W) {
            const F c1 = L::load(cosTab + h + g), s1 = L::load(sinTab + h + g);
            const F c2 = L::load(cosTab + 2 * h + g), s2 = L::load(sinTab + 2 * h + g);
            const F c3 = L::load(cosTab + 3 * h + g), s3 = L::load(sinTab + 3 * h + g);
            F xr0 = L::load(r0 + g), xi0 = L::load(i0 + g);
            F xr1 = L::load(r0 + h + g), xi1 = L::load(i0 + h + g);
            F xr2 = L::load(r0 + 2 * h + g), xi2 = L::load(i0 + 2 * h + g);
            F xr3 = L::load(r0 + 3 * h + g), xi3 = L::load(i0 + 3 * h + g);
            butterfly(xr0, xi0, xr1, xi1, c1, s1);
            butterfly(xr2, xi2, xr3, xi3, c1, s1);
            butterfly(xr0, xi0, xr2, xi2, c2, s2);
            butterfly(xr1, xi1, xr3, xi3, c3, s3);
            L::store(r0 + g, xr0);
            L::store(i0 + g, xi0);
            L::store(r0 + h + g, xr1);
            L::store(i0 + h + g, xi1);
            L::store(r0 + 2 * h + g, xr2);
            L::store(i0 + 2 * h + g, xi2);
            L::store(r0 + 3 * h + g, xr3);
            L::store(i0 + 3 * h + g, xi3);
        }
    }
}

// Stages whose groups fit in this many elements run block by block, so one
// block (16 KiB of real and imaginary parts) stays in the first-level cache
// through all of them.
constexpr int32_t kCacheBlock = 2048;

// The 15 stages: 3 fused with the bit reversal, then pairs of stages.
static_assert((15 - 3) % 2 == 0, "the stages after the first three must pair up");

void transformAll(float* re, float* im, const float* cosTab, const float* sinTab) {
    // 1. Bit reversal and distances 1, 2, 4.
    reverseAndFirstStages(re, im, cosTab, sinTab);
    // 2. Distances 8 .. 512: their groups fit in a block, so all of them run
    //    on one block before the next is touched.
    int32_t firstWide = 8;
    while (4 * firstWide <= kCacheBlock) firstWide *= 4;
    for (int32_t begin = 0; begin < kN; begin += kCacheBlock) {
        for (int32_t h = 8; h < firstWide; h *= 4) {
            twoStages(re, im, begin, begin + kCacheBlock, h, cosTab, sinTab);
        }
    }
    // 3. Distances 2048 .. 16384 over the whole frame.
    for (int32_t h = firstWide; h < kN; h *= 4) {
        twoStages(re, im, 0, kN, h, cosTab, sinTab);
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
