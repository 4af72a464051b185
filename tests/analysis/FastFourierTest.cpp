// Loading, zero-filling and transforming a frame.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "Analyzers.h"
#include "edition/Edition.h"

using testsig::bits;
using testsig::N;

namespace {

// Every element of the three arrays from `from` on is +0.0, and all of imagPart.
void expectZeroTail(const SampleAnalyzer& a, int32_t from) {
    for (int32_t i = from; i < N; ++i) {
        ASSERT_EQ(bits(a.realPart[i]), 0u) << "realPart " << i;
        ASSERT_EQ(bits(a.inputSamples[i]), 0u) << "inputSamples " << i;
    }
    for (int32_t i = 0; i < N; ++i) {
        ASSERT_EQ(bits(a.imagPart[i]), 0u) << "imagPart " << i;
    }
}

struct LoadCase {
    const char* name;
    int32_t previousCount;  // a block loaded (and transformed) before, or 0
    int32_t count;
    int32_t copied;  // how many samples must arrive
};

void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class LoadTest : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadTest, CopiesCountSamplesAndZeroesTheRest) {
    const LoadCase& c = GetParam();
    auto a = testsig::freshAnalyzer();
    std::vector<float> block(N);
    for (int32_t i = 0; i < N; ++i) block[static_cast<std::size_t>(i)] = 0.25f + static_cast<float>(i) * 1e-5f;
    if (c.previousCount > 0) {
        a->InitBuffers(block.data(), c.previousCount);
        a->FFTransform();  // leaves spectrum values everywhere
    }
    a->InitBuffers(block.data(), c.count);
    EXPECT_EQ(a->sampleCount, c.count);
    for (int32_t i = 0; i < c.copied; ++i) {
        ASSERT_EQ(bits(a->realPart[i]), bits(block[static_cast<std::size_t>(i)])) << i;
        ASSERT_EQ(bits(a->inputSamples[i]), bits(block[static_cast<std::size_t>(i)])) << i;
    }
    expectZeroTail(*a, c.copied);
}

INSTANTIATE_TEST_SUITE_P(Counts, LoadTest,
                         ::testing::Values(LoadCase{"zero", 0, 0, 0}, LoadCase{"full", 0, N, N},
                                           LoadCase{"short_after_full", N, 100, 100},
                                           LoadCase{"negative_after_full", N, -5, 0}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Load, SignedZerosAndNanPayloadsArriveBitForBit) {
    auto a = testsig::freshAnalyzer();
    const float samples[3] = {-0.0f, testsig::fromBits(0x7fc01234u), testsig::fromBits(0xffa00001u)};
    a->InitBuffers(samples, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(bits(a->realPart[i]), bits(samples[i]));
        EXPECT_EQ(bits(a->inputSamples[i]), bits(samples[i]));
    }
}

TEST(Load, NegativeCountGivesZeroPeak) {
    auto a = testsig::freshAnalyzer();
    const float samples[2] = {0.5f, -0.9f};
    a->InitBuffers(samples, -1);
    EXPECT_EQ(a->GetPeakVolume(), 0.0f);
    EXPECT_EQ(a->sampleCount, -1);
}

TEST(PeakVolume, LargestMagnitudeWinsAndNanNever) {
    auto a = testsig::freshAnalyzer();
    const float samples[4] = {-0.5f, 0.25f, std::numeric_limits<float>::quiet_NaN(), 0.5f};
    a->InitBuffers(samples, 4);
    EXPECT_EQ(a->GetPeakVolume(), 0.5f);
    EXPECT_EQ(a->peakVolume, 0.5f);
}

TEST(Transform, ZeroFrameStaysZero) {
    auto a = testsig::freshAnalyzer();
    a->InitBuffers(nullptr, 0);
    a->FFTransform();
    expectZeroTail(*a, 0);
}

TEST(Transform, ImpulseGivesFlatSpectrum) {
    auto a = testsig::freshAnalyzer();
    const float one = 1.0f;
    a->InitBuffers(&one, 1);
    a->FFTransform();
    for (int32_t b = 0; b < N; ++b) {
        ASSERT_EQ(a->realPart[b], 1.0f) << b;
        ASSERT_EQ(a->imagPart[b], 0.0f) << b;
    }
}

TEST(Transform, ConstantBlockGoesToBinZeroExactly) {
    auto a = testsig::freshAnalyzer();
    const std::vector<float> block(N, 0.001f);
    a->InitBuffers(block.data(), N);
    a->FFTransform();
    EXPECT_EQ(a->realPart[0], 32768.0f * 0.001f);
    EXPECT_EQ(a->imagPart[0], 0.0f);
    for (int32_t b = 1; b < N; ++b) {
        ASSERT_EQ(a->realPart[b], 0.0f) << b;
        ASSERT_EQ(a->imagPart[b], 0.0f) << b;
    }
}

// One cycle in the frame: the forward sign convention and no scaling.
TEST(Transform, OneCycleCosineAndSine) {
    auto a = testsig::freshAnalyzer();
    std::vector<float> cosine(N), sine(N);
    for (int32_t n = 0; n < N; ++n) {
        cosine[static_cast<std::size_t>(n)] = static_cast<float>(std::cos(testsig::kTwoPi * n / N));
        sine[static_cast<std::size_t>(n)] = static_cast<float>(std::sin(testsig::kTwoPi * n / N));
    }
    constexpr float kTol = 1.0f;  // the accumulated twiddle angle costs a little accuracy
    a->InitBuffers(cosine.data(), N);
    a->FFTransform();
    EXPECT_NEAR(a->realPart[1], 16384.0f, kTol);
    EXPECT_NEAR(a->realPart[N - 1], 16384.0f, kTol);
    EXPECT_NEAR(a->imagPart[1], 0.0f, kTol);

    a->InitBuffers(sine.data(), N);
    a->FFTransform();
    EXPECT_NEAR(a->imagPart[1], -16384.0f, kTol);
    EXPECT_NEAR(a->imagPart[N - 1], 16384.0f, kTol);
    EXPECT_NEAR(a->realPart[1], 0.0f, kTol);
}

TEST(Transform, LeavesInputSamplesAlone) {
    auto a = testsig::freshAnalyzer();
    const auto block = testsig::sine(0.7, 440.0, N);
    a->InitBuffers(block.data(), N);
    a->FFTransform();
    for (int32_t i = 0; i < N; ++i) ASSERT_EQ(bits(a->inputSamples[i]), bits(block[static_cast<std::size_t>(i)])) << i;
}

TEST(Transform, NanSampleSpreadsEverywhere) {
    auto a = testsig::freshAnalyzer();
    auto block = testsig::sine(0.5, 100.0, N);
    block[1234] = std::numeric_limits<float>::quiet_NaN();
    a->InitBuffers(block.data(), N);
    a->FFTransform();
    for (int32_t b = 0; b < N; b += 97) ASSERT_TRUE(std::isnan(a->realPart[b]) && std::isnan(a->imagPart[b])) << b;
}

// Against a plain double-precision DFT on a random complex-free block, at a
// spread of bins (every bin would cost N^2). Catches sign, ordering and
// permutation faults that the exact cases cannot.
TEST(Transform, MatchesDirectDftOnRandomBlock) {
    auto a = testsig::freshAnalyzer();
    std::mt19937 rng(20261220);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> block(N);
    for (auto& s : block) s = dist(rng);
    a->InitBuffers(block.data(), N);
    a->FFTransform();

    // Tolerance: the spectrum of white noise of unit range has an RMS of about
    // sqrt(N/3) ~ 105; single-precision butterflies over 15 stages and the
    // accumulated twiddle angle stay well below 0.5% of that.
    constexpr double kTolerance = 0.5;
    std::uniform_int_distribution<int32_t> binDist(0, N - 1);
    std::vector<int32_t> bins = {0, 1, 2, N / 4, N / 2, N / 2 + 1, N - 1};
    for (int i = 0; i < 60; ++i) bins.push_back(binDist(rng));
    for (const int32_t b : bins) {
        double re = 0.0, im = 0.0;
        for (int32_t n = 0; n < N; ++n) {
            const double phase = testsig::kTwoPi * static_cast<double>((static_cast<int64_t>(n) * b) % N) / N;
            re += block[static_cast<std::size_t>(n)] * std::cos(phase);
            im -= block[static_cast<std::size_t>(n)] * std::sin(phase);
        }
        ASSERT_NEAR(a->realPart[b], re, kTolerance) << "bin " << b;
        ASSERT_NEAR(a->imagPart[b], im, kTolerance) << "bin " << b;
    }
}

}  // namespace

namespace {

// The spectrum of a fixed block, hashed bit for bit. The expected values were
// taken from a Release build; every build type and sanitizer build must give
// exactly the same bits, in each edition.
uint64_t spectrumHash(const SampleAnalyzer& a) {
    uint64_t h = 1469598103934665603ull;
    for (int32_t i = 0; i < N; ++i) {
        for (const uint32_t w : {bits(a.realPart[i]), bits(a.imagPart[i])}) {
            h = (h ^ w) * 1099511628211ull;
        }
    }
    return h;
}

TEST(Transform, SameBitsInEveryBuild) {
    auto a = testsig::freshAnalyzer();
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> noise(-0.2f, 0.2f);
    auto block = testsig::sine(0.4, 196.0, N);
    for (auto& s : block) s += noise(rng);
    a->InitBuffers(block.data(), N);
    a->FFTransform();
    const uint64_t expected = edition::kClassic ? 0x9834f07d0fa3976dull : 0x43aa4972e4a34737ull;
    EXPECT_EQ(spectrumHash(*a), expected) << std::hex << spectrumHash(*a);
}

}  // namespace
