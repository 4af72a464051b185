// One CSV row per store: what the tuner showed beside what was played.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "bench/accuracy/Measure.h"
#include "bench/accuracy/Truth.h"

namespace accuracy {

// "right", "wrong" or "none" (no window holds the estimate, or there is no
// estimate); "" when the string played is not known.
std::string verdict(const std::string& window, const std::optional<Truth>& truth);

struct Tally {
    long right = 0, wrong = 0, none = 0, unknown = 0;
    void add(const std::string& v);
};

void writeHeader(std::FILE* out);
// Appends the store's row; counts the tuner's verdict in `tally`. Without
// `withReference` the reference's columns stay empty.
void writeRow(std::FILE* out, const std::string& file, const std::optional<Truth>& truth, const StoreReading& r,
              bool withReference, Tally& tally);

}  // namespace accuracy
