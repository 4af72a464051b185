// What was really played in each file: the open string and how far it was
// detuned from standard pitch (A4 = 440 Hz, equal temperament), in cents.
//
// Two sources, the first that knows the file wins:
//   1. A sidecar CSV, by default truth.csv in the folder measured:
//        file,string,detune_cents
//        low-e-pluck.wav,E2,-12.5
//        a-string.wav,A2,
//      A header line is allowed; "file" is relative to the CSV's folder;
//      further columns are ignored; an empty detune means "not known".
//   2. The file name: the string name, optionally followed by "_" and the
//      detune with a trailing "c", anywhere in the name:
//        nylon_E2_-12.5c.wav   E2, -12.5 cents
//        take3-B3.wav          B3, detune not known
//      String names: E2 A2 D3 G3 B3 E4.
// A file that neither source knows is still measured and reported, without
// a verdict.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace accuracy {

struct Truth {
    std::string string;            // "E2" .. "E4"
    std::optional<double> detune;  // cents from standard pitch
};

// Standard pitch of an open string in hertz, or 0 for an unknown name.
double standardPitchHz(const std::string& string);

// file path (as given, joined to the CSV's folder) -> truth. Malformed lines
// are refused with their line number in `error`.
bool readTruthCsv(const std::string& csvPath, std::map<std::string, Truth>& out, std::string& error);

std::optional<Truth> truthFromName(const std::string& path);

}  // namespace accuracy
