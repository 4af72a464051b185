// The strongest-bin search, the sub-harmonic tests and the truncation.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <utility>

#include "Analyzers.h"

using testsig::N;

namespace {

// Checks how the estimate is picked from a spectrum and cut to whole hertz. The first group writes
// bins straight into a fresh analyzer's realPart and imagPart, so the selection rules are tested
// without a transform. The second takes sample blocks through loading, transform and estimate.
// Both seed fundamentalFreq first, because a spectrum with no searched bin above the threshold
// must leave that field as it was.
struct Bin {
    int32_t index;
    float re;
    float im = 0.0f;
};

struct SpectrumCase {
    const char* name;
    std::vector<Bin> bins;
    int32_t expected;  // kUnchanged: the field keeps its previous value
};
// Negative, so it cannot be mistaken for an estimate.
constexpr int32_t kUnchanged = -777;
void PrintTo(const SpectrumCase& c, std::ostream* os) { *os << c.name; }

class SyntheticSpectrum : public ::testing::TestWithParam<SpectrumCase> {};

TEST_P(SyntheticSpectrum, Estimate) {
    const SpectrumCase& c = GetParam();
    auto a = testsig::freshAnalyzer();
    a->fundamentalFreq = kUnchanged;
    // Bins not listed stay zero, so the listed ones alone decide the result.
    for (const Bin& b : c.bins) {
        a->realPart[b.index] = b.re;
        a->imagPart[b.index] = b.im;
    }
    EXPECT_EQ(a->GetFundamentalFreq(), c.expected);
    EXPECT_EQ(a->fundamentalFreq.load(), c.expected);
}

// The second argument only gives the direction. This is the closest float above 15, which pins the
// threshold as strictly greater.
const float kJustAbove15 = std::nextafter(15.0f, 100.0f);

// Bin k stands for k * 44100 / 32768 Hz. A divided estimate comes from the strongest bin's
// frequency, not from the lower bin that passed: bin 122 is 164.19 Hz, its third is tested at bin
// 122 / 3 = 40 and gives 54.73, cut to 54, while bin 40 itself would give 53.
INSTANTIATE_TEST_SUITE_P(
    Cases, SyntheticSpectrum,
    ::testing::Values(SpectrumCase{"all_zero", {}, kUnchanged}, SpectrumCase{"only_bin_61", {{61, 100.0f}}, 82},
                      SpectrumCase{"half_passes", {{122, 1000.0f}, {61, 20.0f}, {40, 15.0f}, {30, 15.0f}}, 82},
                      SpectrumCase{"third_passes", {{122, 1000.0f}, {40, 20.0f}, {61, 15.0f}, {30, 15.0f}}, 54},
                      SpectrumCase{
                          "quarter_overrides_half", {{122, 1000.0f}, {61, 20.0f}, {30, 20.0f}, {40, 15.0f}}, 41},
                      SpectrumCase{"strongest_alone", {{122, 1000.0f}}, 164},
                      SpectrumCase{"imaginary_part_counts", {{122, 0.0f, -1000.0f}}, 164},
                      SpectrumCase{"exactly_threshold", {{61, 15.0f}}, kUnchanged},
                      SpectrumCase{"next_float_above_threshold", {{61, kJustAbove15}}, 82},
                      // sqrt(15^2 + 0.001^2) lies between 15.0 and the next float: rounds to 15.0 and fails.
                      SpectrumCase{"double_between_rounds_down", {{61, 15.0f, 0.001f}}, kUnchanged},
                      SpectrumCase{"tie_lowest_bin_wins", {{70, 500.0f}, {80, -500.0f}}, 94},
                      SpectrumCase{"bin_one_without_dc", {{1, 40.0f}, {0, 15.0f}}, 1},
                      SpectrumCase{"bin_one_with_dc", {{1, 40.0f}, {0, 16.0f}}, 0},
                      SpectrumCase{"nyquist_is_not_searched", {{N / 2, 5000.0f}}, kUnchanged},
                      SpectrumCase{"top_searched_bin", {{N / 2 - 1, 100.0f}}, 22048}),
    [](const auto& p) { return std::string(p.param.name); });

// Ordered comparisons with NaN are false, so if bin 10 ever became the maximum, no later bin could
// beat it and bin 61 would be lost.
TEST(Fundamental, NanBinNeverWins) {
    auto a = testsig::freshAnalyzer();
    a->fundamentalFreq = 5;
    a->realPart[10] = std::nanf("");
    a->realPart[61] = 100.0f;
    EXPECT_EQ(a->GetFundamentalFreq(), 82);
}

struct BlockCase {
    const char* name;
    std::vector<float> block;
    int32_t previous;
    int32_t expected;
};

std::vector<float> constant(float v) { return testsig::constant(v, N); }
// Puts all the energy in bin N / 2, just above the searched range, so even a loud block keeps the
// previous value.
std::vector<float> alternating(float v) {
    std::vector<float> b(N);
    for (int32_t n = 0; n < N; ++n) b[static_cast<std::size_t>(n)] = (n % 2 == 0) ? v : -v;
    return b;
}

void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }

class WholeBlock : public ::testing::TestWithParam<BlockCase> {};

// Through InitBuffers and FFTransform, as the worker runs them.
TEST_P(WholeBlock, Estimate) {
    const BlockCase& c = GetParam();
    auto a = testsig::freshAnalyzer();
    a->fundamentalFreq = c.previous;
    a->InitBuffers(c.block.data(), static_cast<int32_t>(c.block.size()));
    a->FFTransform();
    EXPECT_EQ(a->GetFundamentalFreq(), c.expected);
}

// The loud sine peaks at bin 61, whose quarter is bin 15, and 82.09 / 4 = 20.5 is cut to 20. The
// dc block shows that bin 0 is searched.
INSTANTIATE_TEST_SUITE_P(Blocks, WholeBlock,
                         ::testing::Values(BlockCase{"low_e_sine", testsig::sine(0.1, 82.41, N), 0, 82},
                                           // A loud pure tone leaks into bins 30, 20 and 15 above the absolute
                                           // threshold; the quarter test has the last word.
                                           BlockCase{"loud_low_e_sine_divided", testsig::sine(0.3, 82.41, N), 0, 20},
                                           BlockCase{"dc_block", constant(0.001f), 77, 0},
                                           BlockCase{"nyquist_block", alternating(0.5f), 77, 77},
                                           BlockCase{"silence", constant(0.0f), 77, 77}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
