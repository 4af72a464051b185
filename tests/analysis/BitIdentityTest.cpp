// The fast analyzer against the plain algorithm, bit for bit: the loaded
// arrays, the spectrum, the peak and the estimate, over blocks chosen to reach
// every path of the fast loops (every tile of the bit reversal, every stage,
// every vector width) and the special values the arithmetic can meet.
//
// One thing is outside the comparison: where two NaNs with different
// payloads meet in an addition or multiplication, x86 returns the first
// operand's, and which operand comes first is the compiler's choice (the
// plain code itself gives 0x7fc01234 at -O0 and 0xffc04321 at -O2 for the
// same block). Blocks where that happens only need NaN where the plain
// result has NaN; every other block must match in every bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Analyzers.h"
#include "analysis/FastTransform.h"
#include "analysis/reference/LiteralReference.h"

using analysis::fast::Isa;
using analysis::fast::isaName;
using analysis::fast::kAllIsas;
using testsig::bits;
using testsig::fromBits;
using testsig::N;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
// x86's own NaN (what inf - inf and 0 * inf make), a plain quiet NaN, and a
// signalling one, which the first arithmetic quiets.
const float kDefaultNan = fromBits(0xffc00000u);
const float kQuietNan = fromBits(0x7fc00000u);
const float kSignallingNan = fromBits(0x7fa00001u);
const float kSmallestDenormal = fromBits(0x00000001u);

enum class NanRule { Bits, AnyPayload };

// Index of the first element that differs, or -1.
int32_t firstDifference(const float* fast, const float* plain, NanRule rule) {
    for (int32_t i = 0; i < N; ++i) {
        if (bits(fast[i]) == bits(plain[i])) continue;
        if (rule == NanRule::AnyPayload && std::isnan(fast[i]) && std::isnan(plain[i])) continue;
        return i;
    }
    return -1;
}

void expectSame(const float* fast, const float* plain, const char* what, NanRule rule = NanRule::Bits) {
    const int32_t at = firstDifference(fast, plain, rule);
    if (at < 0) return;
    ADD_FAILURE() << what << " differs first at " << at << ": fast 0x" << std::hex << bits(fast[at]) << " plain 0x"
                  << bits(plain[at]);
}

struct BlockCase {
    std::string name;
    std::vector<float> samples;  // at least max(count, 0) of them
    int32_t count = N;
    NanRule rule = NanRule::Bits;
};

void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }

std::vector<float> tone(double amplitude, double hz, double phase = 0.0) {
    return testsig::sine(amplitude, hz, N, 44100.0, phase);
}

std::vector<float> noise(uint32_t seed, float scale) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> v(N);
    for (auto& s : v) s = dist(rng) * scale;
    return v;
}

std::vector<float> impulse(int32_t at, float value) {
    std::vector<float> v(N, 0.0f);
    v[static_cast<std::size_t>(at)] = value;
    return v;
}

std::vector<float> with(std::vector<float> v, std::initializer_list<std::pair<int32_t, float>> changes) {
    for (const auto& [at, value] : changes) v[static_cast<std::size_t>(at)] = value;
    return v;
}

std::vector<float> alternating(float a) {
    std::vector<float> v(N);
    for (int32_t n = 0; n < N; ++n) v[static_cast<std::size_t>(n)] = (n % 2 == 0) ? a : -a;
    return v;
}

// Random denormals of both signs, down to the smallest.
std::vector<float> denormals(uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<uint32_t> mantissa(1u, 0x007fffffu);
    std::vector<float> v(N);
    for (auto& s : v) s = fromBits(mantissa(rng) | (static_cast<uint32_t>(rng() & 1u) << 31));
    return v;
}

std::vector<BlockCase> blockCases() {
    std::vector<BlockCase> cases;
    auto add = [&](std::string name, std::vector<float> samples, int32_t count = N, NanRule rule = NanRule::Bits) {
        cases.push_back({std::move(name), std::move(samples), count, rule});
    };
    add("impulse_first", impulse(0, 1.0f), 1);
    add("impulse_middle", impulse(12345, -1.5f));
    add("impulse_last", impulse(N - 1, 0.75f));
    add("impulse_odd_place", impulse(2049, 3.0f));
    for (const double hz : {82.41, 110.0, 146.83, 196.0, 246.94, 329.63}) {
        for (const int tenths : {1, 9}) {
            add("string_" + std::to_string(static_cast<int>(hz)) + "_hz_amp_0_" + std::to_string(tenths),
                tone(tenths / 10.0, hz));
        }
    }
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> freq(20.0, 21000.0), amp(1e-4, 1.0), phase(0.0, testsig::kTwoPi);
    for (int i = 0; i < 8; ++i) add("random_tone_" + std::to_string(i), tone(amp(rng), freq(rng), phase(rng)));
    add("white_noise", noise(1, 1.0f));
    add("white_noise_loud", noise(2, 1e30f));
    add("white_noise_quiet", noise(3, 1e-30f));
    add("denormals", denormals(4));
    add("smallest_denormal", impulse(77, kSmallestDenormal));
    add("tone_scaled_to_denormals", [] {
        auto v = tone(1.0, 440.0);
        for (auto& s : v) s *= 1e-39f;
        return v;
    }());
    add("overflowing", std::vector<float>(N, 3e38f));
    add("default_nan_in_tone", with(tone(0.5, 196.0), {{1234, kDefaultNan}}));
    add("quiet_nan_in_tone", with(tone(0.5, 196.0), {{0, kQuietNan}}));
    add("signalling_nan_alone", impulse(32767, kSignallingNan));
    add("nan_with_payload", with(noise(5, 1.0f), {{999, fromBits(0x7fc01234u)}}));
    add("plus_infinity", with(tone(0.5, 110.0), {{4096, kInf}}));
    add("minus_infinity", with(noise(6, 0.1f), {{7, -kInf}}));
    add("both_infinities", with(noise(7, 0.1f), {{100, kInf}, {200, -kInf}}));
    add("nan_payload_meets_infinity", with(tone(0.5, 110.0), {{3, fromBits(0x7fc01234u)}, {5000, kInf}}), N,
        NanRule::AnyPayload);
    add("two_nan_payloads", with(noise(9, 1.0f), {{10, fromBits(0x7fc01234u)}, {20001, fromBits(0xffc04321u)}}), N,
        NanRule::AnyPayload);
    add("negative_zeros", std::vector<float>(N, -0.0f));
    add("silence", std::vector<float>(N, 0.0f));
    add("dc", std::vector<float>(N, 0.001f));
    add("dc_negative", std::vector<float>(N, -0.5f));
    add("nyquist", alternating(0.5f));
    for (const int32_t count : {1, 2, 7, 100, 1000, 16384, 32767}) {
        add("short_" + std::to_string(count), noise(static_cast<uint32_t>(100 + count), 1.0f), count);
    }
    add("count_0", noise(8, 1.0f), 0);
    add("count_minus_1", noise(8, 1.0f), -1);
    add("count_minus_32768", noise(8, 1.0f), -32768);
    add("count_lowest", noise(8, 1.0f), std::numeric_limits<int32_t>::min());
    return cases;
}

class BitIdentity : public ::testing::TestWithParam<BlockCase> {};

// One whole cycle on the fast analyzer and on the plain one, starting from
// the same leftovers of an earlier block, compared after every step.
TEST_P(BitIdentity, WholeCycle) {
    const BlockCase& c = GetParam();
    auto fast = testsig::freshAnalyzer();
    auto plain = testsig::freshAnalyzer();
    const auto earlier = noise(99, 0.5f);
    for (auto* a : {fast.get(), plain.get()}) {
        literal::InitBuffers(*a, earlier.data(), N);
        literal::FFTransform(*a);
        a->fundamentalFreq = 4321;
    }

    fast->InitBuffers(c.samples.data(), c.count);
    literal::InitBuffers(*plain, c.samples.data(), c.count);
    EXPECT_EQ(fast->sampleCount, plain->sampleCount);
    expectSame(fast->realPart, plain->realPart, "loaded realPart");
    expectSame(fast->imagPart, plain->imagPart, "loaded imagPart");
    expectSame(fast->inputSamples, plain->inputSamples, "loaded inputSamples");

    const float fastPeak = fast->GetPeakVolume();
    EXPECT_EQ(bits(fastPeak), bits(literal::GetPeakVolume(*plain)));
    EXPECT_EQ(bits(fast->peakVolume), bits(plain->peakVolume));

    fast->FFTransform();
    literal::FFTransform(*plain);
    expectSame(fast->realPart, plain->realPart, "realPart", c.rule);
    expectSame(fast->imagPart, plain->imagPart, "imagPart", c.rule);
    expectSame(fast->inputSamples, plain->inputSamples, "inputSamples");

    EXPECT_EQ(fast->GetFundamentalFreq(), literal::GetFundamentalFreq(*plain));
    EXPECT_EQ(fast->fundamentalFreq.load(), plain->fundamentalFreq.load());
}

// Each instruction set on its own, not only the one the analyzer picks.
TEST_P(BitIdentity, EveryInstructionSet) {
    const BlockCase& c = GetParam();
    auto plain = testsig::freshAnalyzer();
    literal::InitBuffers(*plain, c.samples.data(), c.count);
    const float plainPeak = literal::GetPeakVolume(*plain);
    const int32_t scanned = c.count < N ? c.count : N;
    auto fast = testsig::freshAnalyzer();
    for (const Isa isa : kAllIsas) {
        if (!analysis::fast::supports(isa)) continue;
        SCOPED_TRACE(isaName(isa));
        EXPECT_EQ(bits(analysis::fast::peakLevel(plain->inputSamples, scanned, isa)), bits(plainPeak));
    }
    std::memcpy(fast->realPart, plain->realPart, sizeof fast->realPart);
    std::memcpy(fast->imagPart, plain->imagPart, sizeof fast->imagPart);
    const auto loaded = std::move(fast);

    literal::FFTransform(*plain);
    const int32_t plainBin = literal::StrongestBin(*plain);
    for (const Isa isa : kAllIsas) {
        if (!analysis::fast::supports(isa)) continue;
        SCOPED_TRACE(isaName(isa));
        auto a = testsig::freshAnalyzer();
        std::memcpy(a->realPart, loaded->realPart, sizeof a->realPart);
        std::memcpy(a->imagPart, loaded->imagPart, sizeof a->imagPart);
        analysis::fast::transform(a->realPart, a->imagPart, isa);
        expectSame(a->realPart, plain->realPart, "realPart", c.rule);
        expectSame(a->imagPart, plain->imagPart, "imagPart", c.rule);
        EXPECT_EQ(analysis::fast::strongestBin(plain->realPart, plain->imagPart, isa), plainBin);
    }
}

INSTANTIATE_TEST_SUITE_P(Blocks, BitIdentity, ::testing::ValuesIn(blockCases()),
                         [](const auto& p) { return p.param.name; });

// Spectra made by hand for the search, which skips whole chunks of bins: the
// cases where skipping could go wrong.
constexpr int32_t kSearchedBins = N / 2;  // the search looks at bins 0 .. N/2 - 1

struct SpectrumCase {
    std::string name;
    std::function<void(float* re, float* im)> fill;
};

void PrintTo(const SpectrumCase& c, std::ostream* os) { *os << c.name; }

std::vector<SpectrumCase> spectrumCases() {
    // 15 + 0.001j is a little above 15.0 in double but rounds to 15.0f; a
    // later 15 + 0.0005j is below it, yet beats the rounded best and wins.
    auto roundedBestLoses = [](int32_t first, int32_t later) {
        return [=](float* re, float* im) {
            re[first] = 15.0f;
            im[first] = 0.001f;
            re[later] = 15.0f;
            im[later] = 0.0005f;
        };
    };
    return {
        {"rising_every_bin_a_new_best",
         [](float* re, float*) {
             for (int32_t b = 0; b < N / 2; ++b) re[b] = static_cast<float>(b) * 0.01f;
         }},
        {"falling",
         [](float* re, float*) {
             for (int32_t b = 0; b < kSearchedBins; ++b) re[b] = static_cast<float>(kSearchedBins - b);
         }},
        {"all_equal_first_wins",
         [](float* re, float* im) {
             // |300 + 400j| = |0 - 500j| = 500 exactly, in every bin.
             for (int32_t b = 0; b < N / 2; ++b) {
                 re[b] = (b % 2) ? 300.0f : 0.0f;
                 im[b] = (b % 2) ? 400.0f : -500.0f;
             }
         }},
        {"few_levels_many_ties",
         [](float* re, float* im) {
             std::mt19937 rng(11);
             for (int32_t b = 0; b < N; ++b) {
                 re[b] = static_cast<float>(rng() % 4);
                 im[b] = static_cast<float>(rng() % 3);
             }
         }},
        {"random_spectrum",
         [](float* re, float* im) {
             std::mt19937 rng(12);
             std::normal_distribution<float> d(0.0f, 100.0f);
             for (int32_t b = 0; b < N; ++b) {
                 re[b] = d(rng);
                 im[b] = d(rng);
             }
         }},
        {"rounded_best_loses_same_chunk", roundedBestLoses(10, 20)},
        {"rounded_best_loses_later_chunk", roundedBestLoses(10, 300)},
        {"rounded_best_loses_at_chunk_edge", roundedBestLoses(63, 64)},
        {"nan_bins_never_win",
         [](float* re, float* im) {
             re[0] = std::nanf("");
             re[5] = 20.0f;
             im[70] = std::nanf("");
             re[71] = 19.0f;
             re[900] = 21.0f;
             im[900] = -std::nanf("");
         }},
        {"infinities_first_wins",
         [](float* re, float* im) {
             re[50] = 1e20f;
             im[60] = -kInf;
             re[61] = kInf;
         }},
        {"only_denormals",
         [](float* re, float* im) {
             re[5] = kSmallestDenormal;
             im[3000] = -2.0f * kSmallestDenormal;
         }},
        {"largest_floats",
         [](float* re, float* im) {
             re[1000] = std::numeric_limits<float>::max();
             im[1001] = std::numeric_limits<float>::max();
             re[1001] = 1.0f;
         }},
        {"winner_in_last_bin",
         [](float* re, float*) {
             re[N / 2 - 1] = 100.0f;
             re[N / 2 - 2] = 99.0f;
         }},
        {"upper_half_ignored",
         [](float* re, float* im) {
             re[61] = 100.0f;
             for (int32_t b = N / 2; b < N; ++b) {
                 re[b] = 1e9f;
                 im[b] = 1e9f;
             }
         }},
        {"empty", [](float*, float*) {}},
    };
}

class SearchIdentity : public ::testing::TestWithParam<SpectrumCase> {};

TEST_P(SearchIdentity, SameBinAndEstimate) {
    auto fast = testsig::freshAnalyzer();
    auto plain = testsig::freshAnalyzer();
    GetParam().fill(plain->realPart, plain->imagPart);
    GetParam().fill(fast->realPart, fast->imagPart);
    const int32_t plainBin = literal::StrongestBin(*plain);
    for (const Isa isa : kAllIsas) {
        if (!analysis::fast::supports(isa)) continue;
        EXPECT_EQ(analysis::fast::strongestBin(fast->realPart, fast->imagPart, isa), plainBin) << isaName(isa);
    }
    fast->fundamentalFreq = 4321;
    plain->fundamentalFreq = 4321;
    EXPECT_EQ(fast->GetFundamentalFreq(), literal::GetFundamentalFreq(*plain));
}

INSTANTIATE_TEST_SUITE_P(Spectra, SearchIdentity, ::testing::ValuesIn(spectrumCases()),
                         [](const auto& p) { return p.param.name; });

// The peak over every count around the vector widths, with the values that
// could trip a lane-wise maximum: NaN, infinity, negative zero, denormals.
TEST(PeakIdentity, EveryCountAndSpecialValue) {
    std::mt19937 rng(13);
    const float specials[] = {std::nanf(""), -kInf, kInf, -0.0f, kSmallestDenormal, -1e-40f, -2.0f};
    std::vector<float> samples(64);
    for (int trial = 0; trial < 50; ++trial) {
        std::uniform_real_distribution<float> d(-1.0f, 1.0f);
        for (auto& s : samples) s = (rng() % 5 == 0) ? specials[rng() % std::size(specials)] : d(rng);
        if (trial % 10 == 0) std::fill(samples.begin(), samples.end(), std::nanf(""));
        for (int32_t count = -1; count <= 40; ++count) {
            auto plain = testsig::freshAnalyzer();
            literal::InitBuffers(*plain, samples.data(), count);
            const float expected = literal::GetPeakVolume(*plain);
            for (const Isa isa : kAllIsas) {
                if (!analysis::fast::supports(isa)) continue;
                ASSERT_EQ(bits(analysis::fast::peakLevel(samples.data(), count, isa)), bits(expected))
                    << isaName(isa) << " trial " << trial << " count " << count;
            }
        }
    }
}

// The vector loops are what the analyzer runs on each architecture: a build
// that lost them would still match the plain algorithm, only slowly. Where
// the machine has AVX-512F, the sixteen-lane build of it is the widest.
TEST(FastInstructionSet, WidestKernelIsUsed) {
#if defined(__aarch64__)
    EXPECT_TRUE(analysis::fast::supports(Isa::Neon));
    EXPECT_EQ(analysis::fast::widestIsa(), Isa::Neon) << isaName(analysis::fast::widestIsa());
    EXPECT_FALSE(analysis::fast::supports(Isa::Sse2));
    EXPECT_FALSE(analysis::fast::supports(Isa::Avx512));
#elif defined(__x86_64__)
    EXPECT_TRUE(analysis::fast::supports(Isa::Sse2));
    EXPECT_NE(analysis::fast::widestIsa(), Isa::Scalar);
    EXPECT_FALSE(analysis::fast::supports(Isa::Neon));
    __builtin_cpu_init();
    EXPECT_EQ(analysis::fast::supports(Isa::Avx512), __builtin_cpu_supports("avx512f") != 0);
    if (!analysis::fast::supports(Isa::Avx512)) {
        GTEST_SKIP() << "the avx512 kernel was not run: this processor or its operating system lacks AVX-512F; "
                        "its sixteen-lane arithmetic was checked as lanes16";
    }
    EXPECT_EQ(analysis::fast::widestIsa(), Isa::Avx512) << isaName(analysis::fast::widestIsa());
#endif
    EXPECT_TRUE(analysis::fast::supports(Isa::Lanes16));
}

// Choosing a kernel by name: what the analyzer uses when FRETLUME_KERNEL is set.
TEST(KernelChoice, NamesAndRefusals) {
    Isa isa = Isa::Scalar;
    std::string error;
    ASSERT_TRUE(analysis::fast::kernelNamed(nullptr, isa, error));
    EXPECT_EQ(isa, analysis::fast::widestIsa());
    ASSERT_TRUE(analysis::fast::kernelNamed("", isa, error));
    EXPECT_EQ(isa, analysis::fast::widestIsa());
    for (const Isa candidate : kAllIsas) {
        SCOPED_TRACE(isaName(candidate));
        isa = Isa::Scalar;
        error.clear();
        EXPECT_EQ(analysis::fast::kernelNamed(isaName(candidate), isa, error), analysis::fast::supports(candidate));
        if (analysis::fast::supports(candidate)) {
            EXPECT_EQ(isa, candidate);
            EXPECT_EQ(error, "");
        } else {
            EXPECT_NE(error.find("does not run on this machine; it runs scalar, "), std::string::npos) << error;
        }
    }
    for (const char* wrong : {"AVX", "avx2", "sse", " scalar", "scalar "}) {
        SCOPED_TRACE(wrong);
        EXPECT_FALSE(analysis::fast::kernelNamed(wrong, isa, error));
        EXPECT_EQ(error, std::string("FRETLUME_KERNEL: unknown kernel \"") + wrong +
                             "\"; the kernels are scalar, sse2, avx, avx512, neon, lanes16");
    }
}

// A wrong name ends the program before it analyses anything, with the reason.
TEST(KernelChoiceDeathTest, UnknownNameEndsTheProgram) {
    EXPECT_EXIT(
        {
            ::setenv(analysis::fast::kKernelVariable, "widest", 1);  // NOLINT(concurrency-mt-unsafe)
            analysis::fast::checkKernelVariable();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(2), "FRETLUME_KERNEL: unknown kernel \"widest\"; the kernels are scalar, ");
    EXPECT_EXIT(
        {
            ::setenv(analysis::fast::kKernelVariable, "scalar", 1);  // NOLINT(concurrency-mt-unsafe)
            analysis::fast::checkKernelVariable();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// Several threads transform at once; run alone (as CTest runs each test),
// this is the first use, so they race to build the twiddle table.
TEST(FastConcurrency, FirstUseFromSeveralThreadsAgrees) {
    constexpr int kThreads = 4;
    std::vector<std::future<void>> done;
    std::vector<std::unique_ptr<SampleAnalyzer>> analyzers;
    std::vector<std::vector<float>> blocks;
    done.reserve(kThreads);
    analyzers.reserve(kThreads);
    blocks.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        analyzers.push_back(testsig::freshAnalyzer());
        blocks.push_back(tone(0.5, 82.41 * (t + 1)));
    }
    for (int t = 0; t < kThreads; ++t) {
        done.push_back(std::async(std::launch::async, [&, t] {
            analyzers[static_cast<std::size_t>(t)]->InitBuffers(blocks[static_cast<std::size_t>(t)].data(), N);
            analyzers[static_cast<std::size_t>(t)]->FFTransform();
        }));
    }
    for (auto& d : done) ASSERT_EQ(d.wait_for(std::chrono::minutes(2)), std::future_status::ready);
    for (int t = 0; t < kThreads; ++t) {
        auto plain = testsig::freshAnalyzer();
        literal::InitBuffers(*plain, blocks[static_cast<std::size_t>(t)].data(), N);
        literal::FFTransform(*plain);
        expectSame(analyzers[static_cast<std::size_t>(t)]->realPart, plain->realPart, "realPart");
        expectSame(analyzers[static_cast<std::size_t>(t)]->imagPart, plain->imagPart, "imagPart");
    }
}

}  // namespace
