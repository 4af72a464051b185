/*
 * Finds which open string a recording holds and how far it is detuned, either from a CSV or from
 * the file name. readTruthCsv splits each line into trimmed fields, accepts a string name only if
 * the pitch table has it, and stores the entry under a normalized path. A lookup in that map
 * therefore needs a path normalized the same way. truthFromName works on the name alone, with a
 * pattern that carries its own list of strings, so a new string must be added to both.
 */
#include "bench/accuracy/Truth.h"

#include <array>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

namespace accuracy {

namespace {

struct OpenString {
    const char* name;
    double hz;
};
// Equal temperament from A4 = 440 Hz.
constexpr std::array<OpenString, 6> kStrings{{
    {"E2", 82.406889228},
    {"A2", 110.0},
    {"D3", 146.832383959},
    {"G3", 195.997717991},
    {"B3", 246.941650628},
    {"E4", 329.627556913},
}};

// Removing the carriage return lets files with CRLF line ends parse like the others. Text made up
// only of these characters becomes empty.
std::string trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\"");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t\r\"");
    return s.substr(first, last - first + 1);
}

std::vector<std::string> splitCsv(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, ',')) {
        fields.push_back(trim(field));
    }
    // getline reports no empty field after a final comma, so "a.wav,A2," would give two fields;
    // this adds the third.
    if (!line.empty() && line.back() == ',') fields.emplace_back();
    return fields;
}

bool parseDouble(const std::string& s, double& value) {
    const char* begin = s.data();
    // from_chars accepts a minus sign but no plus, so "+5" has its sign skipped here.
    if (!s.empty() && s.front() == '+') ++begin;
    const char* end = s.data() + s.size();
    const auto result = std::from_chars(begin, end, value);
    // The whole text must be consumed, so "12c" is refused although it starts with a number.
    return result.ec == std::errc() && result.ptr == end;
}

}  // namespace

double standardPitchHz(const std::string& string) {
    for (const auto& s : kStrings) {
        if (string == s.name) return s.hz;
    }
    return 0.0;
}

bool readTruthCsv(const std::string& csvPath, std::map<std::string, Truth>& out, std::string& error) {
    std::ifstream in(csvPath);
    if (!in) {
        error = csvPath + ": cannot open";
        return false;
    }
    const std::filesystem::path folder = std::filesystem::path(csvPath).parent_path();
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const auto fields = splitCsv(line);
        // An empty line yields no fields and a line of blanks yields one empty field, hence both
        // tests.
        if (fields.empty() || fields[0].empty() || fields[0][0] == '#') continue;
        if (number == 1 && fields[0] == "file") continue;
        const std::string where = csvPath + ":" + std::to_string(number) + ": ";
        if (fields.size() < 2 || standardPitchHz(fields[1]) == 0.0) {
            error = where + "expected file,string,detune_cents with a string of E2 A2 D3 G3 B3 E4";
            return false;
        }
        Truth truth{fields[1], std::nullopt};
        if (fields.size() >= 3 && !fields[2].empty()) {
            double cents = 0.0;
            if (!parseDouble(fields[2], cents)) {
                error = where + "detune \"" + fields[2] + "\" is not a number of cents";
                return false;
            }
            truth.detune = cents;
        }
        // A later line for the same file replaces the earlier one. With the CSV at
        // "set/truth.csv", "./a.wav" is stored as "set/a.wav". Entries stored before a malformed
        // line stay in the map.
        out[(folder / fields[0]).lexically_normal().string()] = truth;
    }
    return true;
}

std::optional<Truth> truthFromName(const std::string& path) {
    // The separator after a name is only looked at, not consumed, so in "E2_A2" the underscore can
    // still begin the match for A2.
    static const std::regex pattern(
        R"((?:^|[^A-Za-z0-9])(E2|A2|D3|G3|B3|E4)(?:_([+-]?[0-9]+(?:\.[0-9]+)?)c)?(?=$|[^A-Za-z0-9]))");
    const std::string stem = std::filesystem::path(path).stem().string();
    std::optional<Truth> found;
    for (auto it = std::sregex_iterator(stem.begin(), stem.end(), pattern); it != std::sregex_iterator(); ++it) {
        Truth truth{(*it)[1].str(), std::nullopt};
        double cents = 0.0;
        if ((*it)[2].matched && parseDouble((*it)[2].str(), cents)) truth.detune = cents;
        found = truth;  // the last mention wins
    }
    return found;
}

}  // namespace accuracy
