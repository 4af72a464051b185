// What the analysis tests share beyond the signals: the frame length and
// analyzers of their own.
#pragma once

#include <cstdint>
#include <memory>

#include "analysis/FastFourier.h"
#include "tests/support/Signals.h"

namespace testsig {

inline constexpr int32_t N = analysis::kFrameLength;

// A zero-filled analyzer of its own, so tests never share state through the global.
inline std::unique_ptr<SampleAnalyzer> freshAnalyzer() { return std::make_unique<SampleAnalyzer>(); }

}  // namespace testsig
