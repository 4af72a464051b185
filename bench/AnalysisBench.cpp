// Every kernel of the fast transform this machine runs, one analysis cycle as
// the worker runs it (plain and fast), and FFTW's single-precision
// 32768-point complex transform, in rounds: each round runs all of them once,
// so kernel and FFTW alternate through the run. After the run the ratios are
// printed, each the median of the ratios within a round; they, not the
// absolute times, are what carries from one machine (or one noisy moment) to
// another.
//
//   fretlume_bench [--rounds=9] [Google Benchmark flags]
//   fretlume_bench --kernel      the kernel the analyzer runs here
// Times are CPU time per iteration.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "analysis/FastFourier.h"
#include "analysis/FastTransform.h"
#include "analysis/reference/LiteralReference.h"
#include "capture/AudioBuffer.h"
#include "edition/Edition.h"

namespace {

constexpr int32_t N = analysis::kFrameLength;

// A full store: a plucked low E with some noise, as the worker would see it.
std::vector<float> signalBlock() {
    std::vector<float> v(N);
    uint32_t state = 12345;
    for (int32_t n = 0; n < N; ++n) {
        state = state * 1664525u + 1013904223u;
        const double noise = (static_cast<double>(state >> 8) / 16777216.0 - 0.5) * 0.01;
        const double t = n / 44100.0;
        v[static_cast<std::size_t>(n)] = static_cast<float>(
            std::exp(-1.5 * t) * (0.3 * std::sin(2 * M_PI * 82.41 * t) + 0.2 * std::sin(2 * M_PI * 164.82 * t)) +
            noise);
    }
    return v;
}

// The cycle loads from one store and clears another of the same size: the
// clear costs what the worker's does, and the loaded block stays the same
// from one iteration to the next.
struct CycleFixture {
    std::vector<float> block = signalBlock();
    VLAudioBuffer store;
    std::unique_ptr<SampleAnalyzer> analyzer = std::make_unique<SampleAnalyzer>();
};

void literalCycle(benchmark::State& state) {
    CycleFixture f;
    for (auto _ : state) {
        literal::InitBuffers(*f.analyzer, f.block.data(), N);
        literal::FFTransform(*f.analyzer);
        benchmark::DoNotOptimize(literal::GetFundamentalFreq(*f.analyzer));
        f.store.ReInit();
        benchmark::ClobberMemory();
    }
}

void fastCycle(benchmark::State& state) {
    CycleFixture f;
    analysis::fast::prepare();
    for (auto _ : state) {
        f.analyzer->InitBuffers(f.block.data(), N);
        f.analyzer->FFTransform();
        benchmark::DoNotOptimize(f.analyzer->GetFundamentalFreq());
        f.store.ReInit();
        benchmark::ClobberMemory();
    }
}

// The transform works in place, so each iteration starts again from the
// loaded block (restored outside the timing), as FFTW's out-of-place
// transform does by leaving its input alone.
void kernelTransform(benchmark::State& state, analysis::fast::Isa isa) {
    CycleFixture f;
    analysis::fast::prepare();
    for (auto _ : state) {
        state.PauseTiming();
        f.analyzer->InitBuffers(f.block.data(), N);
        state.ResumeTiming();
        analysis::fast::transform(f.analyzer->realPart, f.analyzer->imagPart, isa);
        benchmark::ClobberMemory();
    }
}

// FFTW's single-precision 32768-point complex transform, planned once per
// process outside every timing, with each of the two planners that time the
// candidates (FFTW_MEASURE and FFTW_PATIENT); the quicker in each round is
// the one compared, so the kernels meet FFTW's best here.
struct FftwPlan {
    fftwf_complex* in = fftwf_alloc_complex(N);
    fftwf_complex* out = fftwf_alloc_complex(N);
    fftwf_plan plan;
    explicit FftwPlan(unsigned flags) : plan(fftwf_plan_dft_1d(N, in, out, FFTW_FORWARD, flags)) {
        const auto block = signalBlock();
        for (int32_t n = 0; n < N; ++n) {
            in[n][0] = block[static_cast<std::size_t>(n)];
            in[n][1] = 0.0f;
        }
    }
};

void fftwTransform(benchmark::State& state, const FftwPlan* p) {
    for (auto _ : state) {
        fftwf_execute(p->plan);
        benchmark::ClobberMemory();
    }
}

const std::string kEdition = edition::kClassic ? "classic" : "current";

// Whether a run was cut short (SkipWithError, or SkipWithMessage where the
// library has it). Google Benchmark 1.8 replaced the flag `error_occurred`
// with the `skipped` state, which is 0 for a run that ran.
template <typename Run>
bool wasSkipped(const Run& run) {
    if constexpr (requires { run.skipped; }) {
        return static_cast<unsigned>(run.skipped) != 0u;
    } else {
        return run.error_occurred;
    }
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1.0 : v[v.size() / 2];
}

// Keeps each benchmark's CPU time per iteration, one value per round (the
// median when a round is repeated), while the console shows the usual table.
class RoundReporter : public benchmark::ConsoleReporter {
public:
    explicit RoundReporter(bool color) : ConsoleReporter(color ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        std::vector<double> times;
        double aggregate = -1.0;
        std::string name;
        for (const Run& run : runs) {
            name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median") aggregate = run.GetAdjustedCPUTime();
            } else if (!wasSkipped(run)) {
                times.push_back(run.GetAdjustedCPUTime());
            }
        }
        const double t = aggregate > 0 ? aggregate : median(times);
        if (t > 0) rounds_[name].push_back(t);
        ConsoleReporter::ReportRuns(runs);
    }

    // One time per round in nanoseconds, in the order they ran.
    const std::vector<double>& rounds(const std::string& name) const {
        static const std::vector<double> none;
        const auto r = rounds_.find(name);
        return r == rounds_.end() ? none : r->second;
    }

private:
    std::map<std::string, std::vector<double>> rounds_;
};

// The median over the rounds of a / b, each ratio taken within one round,
// so that both sides of it met the same moment of a shared machine.
double roundRatio(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> ratios;
    for (std::size_t r = 0; r < a.size() && r < b.size(); ++r) ratios.push_back(a[r] / b[r]);
    return ratios.empty() ? -1.0 : median(ratios);
}

// Under an emulator the times are the emulator's: an arm64 build run on
// another processor sees that processor's /proc/cpuinfo (or qemu's prefix).
bool emulated() {
#if defined(__aarch64__)
    if (std::getenv("QEMU_LD_PREFIX") != nullptr) return true;  // NOLINT(concurrency-mt-unsafe)
    std::FILE* f = std::fopen("/proc/cpuinfo", "r");
    if (f == nullptr) return true;
    std::string text;
    char chunk[4096];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, f)) > 0;) text.append(chunk, got);
    std::fclose(f);
    return text.find("CPU implementer") == std::string::npos || text.find("vendor_id") != std::string::npos;
#else
    return false;
#endif
}

// --rounds=N, taken out of the arguments before Google Benchmark sees them.
int takeRounds(int& argc, char** argv) {
    int rounds = 9;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--rounds=", 0) == 0) {
            rounds = std::max(1, std::atoi(arg.c_str() + 9));
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    return rounds;
}

}  // namespace

int main(int argc, char** argv) {
    using analysis::fast::Isa;
    const int rounds = takeRounds(argc, argv);
    if (argc > 1 && std::string(argv[1]) == "--kernel") {
        // What the analyzer itself runs here, FRETLUME_KERNEL included.
        std::printf("%s\n", analysis::fast::isaName(analysis::fast::preferredIsa()));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    // Under an emulator FFTW's planners would take minutes to time their
    // candidates, for ratios nobody may quote: the kernels run alone.
    const bool underEmulator = emulated();
    std::unique_ptr<FftwPlan> measured;
    std::unique_ptr<FftwPlan> patient;
    if (underEmulator) {
        std::printf(
            "Run under emulation: the times are the emulator's, so FFTW is left out and no ratios are given.\n");
    } else {
        std::printf("Planning FFTW (FFTW_MEASURE, then FFTW_PATIENT)...\n");
        std::fflush(stdout);
        measured = std::make_unique<FftwPlan>(FFTW_MEASURE);
        patient = std::make_unique<FftwPlan>(FFTW_PATIENT);
    }

    std::vector<Isa> kernels;
    for (const Isa isa : analysis::fast::kAllIsas) {
        if (analysis::fast::supports(isa)) kernels.push_back(isa);
    }
    const std::string literalName = "literal_cycle/" + kEdition;
    const std::string fastName = "fast_cycle/" + kEdition;
    auto kernelName = [](Isa isa) { return std::string("transform_") + analysis::fast::isaName(isa) + "/" + kEdition; };
    // Round after round, each kernel next to FFTW's plans: every ratio
    // compares times taken within seconds of each other.
    for (int r = 0; r < rounds; ++r) {
        if (!underEmulator) {
            benchmark::RegisterBenchmark("fftw_measure", fftwTransform, measured.get())
                ->Unit(benchmark::kMicrosecond)
                ->MinTime(0.1);
            benchmark::RegisterBenchmark("fftw_patient", fftwTransform, patient.get())
                ->Unit(benchmark::kMicrosecond)
                ->MinTime(0.1);
        }
        for (const Isa isa : kernels) {
            benchmark::RegisterBenchmark(kernelName(isa).c_str(), kernelTransform, isa)
                ->Unit(benchmark::kMicrosecond)
                ->MinTime(0.1);
        }
        benchmark::RegisterBenchmark(fastName.c_str(), fastCycle)->Unit(benchmark::kMicrosecond)->MinTime(0.1);
        benchmark::RegisterBenchmark(literalName.c_str(), literalCycle)->Unit(benchmark::kMicrosecond)->MinTime(0.1);
    }

    RoundReporter reporter(isatty(fileno(stdout)) != 0);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const Isa used = analysis::fast::preferredIsa();
    std::printf("\n%s edition, %d rounds; the analyzer runs the %s kernel here.\n", kEdition.c_str(), rounds,
                analysis::fast::isaName(used));
    if (underEmulator) {
        std::printf("Run under emulation: the times are the emulator's, so no ratios are given.\n");
        return 0;
    }
    // FFTW's quicker plan in each round.
    const auto& m = reporter.rounds("fftw_measure");
    const auto& p = reporter.rounds("fftw_patient");
    std::vector<double> fftw;
    for (std::size_t r = 0; r < m.size() && r < p.size(); ++r) fftw.push_back(std::min(m[r], p[r]));
    if (fftw.empty()) {
        std::printf("FFTW did not run (filtered out?): no ratios.\n");
        return 0;
    }
    std::printf("FFTW's quicker plan: %.1f us (measure %.1f, patient %.1f), medians over the rounds.\n", median(fftw),
                median(m), median(p));
    std::printf("Median of the per-round ratios, CPU time per iteration:\n");
    for (const Isa isa : kernels) {
        const auto& k = reporter.rounds(kernelName(isa));
        if (k.empty()) continue;
        std::printf("  %-8s kernel / FFTW        %6.3f   (%.1f us)%s\n", analysis::fast::isaName(isa),
                    roundRatio(k, fftw), median(k), isa == used ? "   <- the analyzer's (goal: at most 1.0)" : "");
    }
    const auto& fastCycles = reporter.rounds(fastName);
    const auto& literalCycles = reporter.rounds(literalName);
    if (!fastCycles.empty()) std::printf("  fast cycle / FFTW            %6.3f\n", roundRatio(fastCycles, fftw));
    if (!fastCycles.empty() && !literalCycles.empty()) {
        std::printf("  literal cycle / fast cycle   %6.3f\n", roundRatio(literalCycles, fastCycles));
    }
    return 0;
}
