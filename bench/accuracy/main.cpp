// fretlume_accuracy (current edition) / fretlume_accuracy_classic: how well
// the tuner names the string and places the needle, on WAV files.
//
//   fretlume_accuracy [--truth FILE.csv] [--mean] [--no-reference] PATH...
//
// PATH: WAV files, or folders searched for *.wav (with their subfolders).
// Each file is converted to what the tuner hears (its first channel at
// 44100 Hz, as the sound server delivers it; --mean takes the mean of all
// channels instead), played through the program's capture hand-off,
// analysis and display, and every store becomes one CSV row on standard
// output (see Report.h). What was played comes from the sidecar CSV or the
// file name (Truth.h). A summary and every refused file go to standard error.
// Exit status: 0 when at least one file was measured, 1 otherwise, 2 on a
// bad command line or truth file.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/accuracy/Measure.h"
#include "bench/accuracy/Report.h"
#include "bench/accuracy/Truth.h"
#include "bench/accuracy/Wav.h"
#include "edition/Edition.h"

namespace fs = std::filesystem;

namespace {

int usage() {
    std::fputs("usage: fretlume_accuracy [--truth FILE.csv] [--mean] [--no-reference] PATH...\n", stderr);
    return 2;
}

bool isWav(const fs::path& p) {
    std::string ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".wav";
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> truthFiles;
    std::vector<fs::path> paths;
    auto downmix = accuracy::Downmix::FirstChannel;
    bool withReference = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--truth" && i + 1 < argc) {
            truthFiles.emplace_back(argv[++i]);
        } else if (arg == "--mean") {
            downmix = accuracy::Downmix::Mean;
        } else if (arg == "--no-reference") {
            withReference = false;
        } else if (arg.rfind("--", 0) == 0) {
            return usage();
        } else {
            paths.emplace_back(arg);
        }
    }
    if (paths.empty()) return usage();

    std::vector<std::string> files;
    for (const fs::path& p : paths) {
        std::error_code ec;
        if (fs::is_directory(p, ec)) {
            if (truthFiles.empty() && fs::exists(p / "truth.csv")) truthFiles.push_back((p / "truth.csv").string());
            for (const auto& e : fs::recursive_directory_iterator(p, ec)) {
                if (e.is_regular_file() && isWav(e.path())) files.push_back(e.path().lexically_normal().string());
            }
        } else if (fs::is_regular_file(p, ec)) {
            files.push_back(p.lexically_normal().string());
        } else {
            std::fprintf(stderr, "%s: no such file or folder\n", p.c_str());
        }
    }
    std::sort(files.begin(), files.end());

    std::map<std::string, accuracy::Truth> truths;
    for (const std::string& t : truthFiles) {
        std::string error;
        if (!accuracy::readTruthCsv(t, truths, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 2;
        }
    }

    accuracy::writeHeader(stdout);
    accuracy::Tally tally;
    long measured = 0;
    long refused = 0;
    for (const std::string& file : files) {
        accuracy::WavAudio audio;
        std::string error;
        if (!accuracy::readWav(file, audio, error)) {
            std::fprintf(stderr, "%s: refused: %s\n", file.c_str(), error.c_str());
            ++refused;
            continue;
        }
        const std::vector<float> input = accuracy::toTunerInput(audio, downmix);
        const auto readings = accuracy::measure(input, withReference);
        if (readings.empty()) {
            std::fprintf(stderr, "%s: refused: too short (%.2f s; one store needs 0.74 s)\n", file.c_str(),
                         static_cast<double>(input.size()) / accuracy::kTunerRate);
            ++refused;
            continue;
        }
        std::optional<accuracy::Truth> truth;
        if (const auto it = truths.find(file); it != truths.end()) {
            truth = it->second;
        } else {
            truth = accuracy::truthFromName(file);
        }
        for (const auto& r : readings) {
            accuracy::writeRow(stdout, file, truth, r, withReference, tally);
        }
        ++measured;
    }
    std::fprintf(
        stderr,
        "%s: %ld files measured, %ld refused; stores: %ld right, %ld wrong string, %ld no reading, %ld not known\n",
        edition::kProgramName, measured, refused, tally.right, tally.wrong, tally.none, tally.unknown);
    return measured > 0 ? 0 : 1;
}
