// One twiddle of the transform, as the plain algorithm makes it: from the
// stage's angle accumulated in single precision, a fresh cosine and negated
// sine, in single precision in the earlier edition and through double
// precision in the current one. The fast transform's table
// (analysis/FastTransform.cpp) and the plain algorithm
// (analysis/reference/) both make their twiddles here, so the two cannot
// drift apart; the spectrum digest in tests/analysis/FastFourierTest.cpp
// pins what it gives in each edition. Compile with -ffp-contract=off.
#pragma once

#include <cmath>
#include <cstdint>

#include "analysis/FastFourier.h"
#include "edition/Edition.h"

namespace analysis {

struct Twiddle {
    float cosine;
    float sine;  // already negated: -sin(angle)
};

inline Twiddle twiddleAt(float angle) {
    if constexpr (edition::kSinglePrecisionTwiddles) {
        return {std::cos(angle), -std::sin(angle)};  // float overloads: cosf, sinf
    } else {
        return {static_cast<float>(std::cos(static_cast<double>(angle))),
                -static_cast<float>(std::sin(static_cast<double>(angle)))};
    }
}

// The angle of the next twiddle of the stage with butterfly distance h:
// one step of pi / h added in single precision, never multiplied out.
inline float nextTwiddleAngle(float angle, int32_t h) { return angle + kPi / static_cast<float>(h); }

}  // namespace analysis
