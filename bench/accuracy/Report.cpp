/*
 * Writes one CSV line per store, after a header that the caller writes first. verdict compares a
 * window with the string played and is used twice in a row, for the tuner and for the reference,
 * but only the tuner's result goes into the Tally. Header and rows are built separately, so a new
 * column must be added to both, and in each branch of writeRow.
 */
#include "bench/accuracy/Report.h"

#include <cmath>

#include "edition/Edition.h"

namespace accuracy {

namespace {

// Quotes only when needed and doubles inner quotes: a"b becomes "a""b".
std::string quoted(const std::string& s) {
    if (s.find_first_of(",\"\n") == std::string::npos) return s;
    std::string q = "\"";
    for (char c : s) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

std::string number(double v, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

}  // namespace

std::string verdict(const std::string& window, const std::optional<Truth>& truth) {
    // Tested first, so a store without a known string counts as unknown even when no window
    // matched.
    if (!truth) return "";
    if (window.empty()) return "none";
    return window == truth->string ? "right" : "wrong";
}

void Tally::add(const std::string& v) {
    if (v == "right")
        ++right;
    else if (v == "wrong")
        ++wrong;
    else if (v == "none")
        ++none;
    else
        ++unknown;
}

void writeHeader(std::FILE* out) {
    std::fputs(
        "edition,file,string,detune_cents,store,start_s,peak_dbfs,fundamental_hz,window,verdict,"
        "target,needle_error_cents,light,note_shown,needle,"
        "ref_hz,ref_window,ref_verdict,ref_cents,ref_error_cents\n",
        out);
}

void writeRow(std::FILE* out, const std::string& file, const std::optional<Truth>& truth, const StoreReading& r,
              bool withReference, Tally& tally) {
    const std::string v = verdict(r.window, truth);
    tally.add(v);
    const bool detuneKnown = truth && truth->detune;
    std::string row = std::string(edition::kProgramName) + "," + quoted(file) + ",";
    row += (truth ? truth->string : "") + ",";
    row += (detuneKnown ? number(*truth->detune, 2) : "") + ",";
    row += std::to_string(r.index) + "," + number(static_cast<double>(r.firstFrame) / 44100.0, 3) + ",";
    // Silence has no level in decibels, so the field stays empty; a peak of 0.1 gives -20.0.
    row += (r.peak > 0.0f ? number(20.0 * std::log10(r.peak), 1) : "") + ",";
    row += (r.fundamental ? std::to_string(*r.fundamental) : "") + "," + r.window + "," + v + ",";
    row += std::to_string(r.target) + ",";
    // The needle's scale: 50 is in tune, one unit a cent either way.
    row += (v == "right" && detuneKnown ? number(r.target - 50 - *truth->detune, 2) : "") + ",";
    row += r.light + "," + r.shownNote + "," + std::to_string(r.needle) + ",";
    if (r.referenceHz) {
        const std::string refWindow = windowOf(*r.referenceHz);
        const std::string refVerdict = verdict(refWindow, truth);
        row += number(*r.referenceHz, 3) + "," + refWindow + "," + refVerdict + ",";
        if (truth && refVerdict == "right") {
            // Distance from the string's standard pitch: 111 Hz against 110 Hz is 15.67 cents, and
            // a detune of 15 leaves an error of 0.67.
            const double cents = 1200.0 * std::log2(*r.referenceHz / standardPitchHz(truth->string));
            row += number(cents, 2) + ",";
            row += detuneKnown ? number(cents - *truth->detune, 2) : "";
        } else {
            row += ",";
        }
    } else {
        // Each branch adds four commas, which keeps the row at the header's twenty columns. A
        // reference that ran but found no pitch gets "none" if the string is known.
        row += ",," + (withReference ? verdict("", truth) : "") + ",,";
    }
    row += "\n";
    std::fputs(row.c_str(), out);
}

}  // namespace accuracy
