// One analysis cycle as the worker runs it, plain and fast, and the fast
// transform alone, against FFTW's single-precision 32768-point complex
// transform. After the run the ratios are printed; they, not the absolute
// times, are what carries from one machine (or one noisy moment) to another.
//
//   fretlume_bench [--benchmark_repetitions=5 ...]    any Google Benchmark flag
// Times are CPU time per iteration; with repetitions the ratios use medians.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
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
void fastTransform(benchmark::State& state) {
    CycleFixture f;
    f.analyzer->InitBuffers(f.block.data(), N);
    analysis::fast::prepare();
    for (auto _ : state) {
        state.PauseTiming();
        f.analyzer->InitBuffers(f.block.data(), N);
        state.ResumeTiming();
        f.analyzer->FFTransform();
        benchmark::ClobberMemory();
    }
}

// The baseline lanes, what a processor without AVX runs.
void sse2Transform(benchmark::State& state) {
    if (!analysis::fast::supports(analysis::fast::Isa::Sse2)) {
        state.SkipWithError("no SSE2 on this processor");
        return;
    }
    CycleFixture f;
    analysis::fast::prepare();
    for (auto _ : state) {
        state.PauseTiming();
        f.analyzer->InitBuffers(f.block.data(), N);
        state.ResumeTiming();
        analysis::fast::transform(f.analyzer->realPart, f.analyzer->imagPart, analysis::fast::Isa::Sse2);
        benchmark::ClobberMemory();
    }
}

// Planned once per process with FFTW_MEASURE, outside every timing.
struct FftwPlan {
    fftwf_complex* in = fftwf_alloc_complex(N);
    fftwf_complex* out = fftwf_alloc_complex(N);
    fftwf_plan plan = fftwf_plan_dft_1d(N, in, out, FFTW_FORWARD, FFTW_MEASURE);
    FftwPlan() {
        const auto block = signalBlock();
        for (int32_t n = 0; n < N; ++n) {
            in[n][0] = block[static_cast<std::size_t>(n)];
            in[n][1] = 0.0f;
        }
    }
};

void fftwTransform(benchmark::State& state) {
    static FftwPlan p;
    for (auto _ : state) {
        fftwf_execute(p.plan);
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

// Keeps each benchmark's CPU time per iteration (the median when repeated)
// while the console shows the usual table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(bool color) : ConsoleReporter(color ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const std::string name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median") medians_[name] = run.GetAdjustedCPUTime();
            } else if (!wasSkipped(run)) {
                samples_[name].push_back(run.GetAdjustedCPUTime());
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Time per iteration in nanoseconds, or a negative value if it did not run.
    double time(const std::string& name) const {
        if (const auto m = medians_.find(name); m != medians_.end()) return m->second;
        const auto s = samples_.find(name);
        if (s == samples_.end() || s->second.empty()) return -1.0;
        std::vector<double> v = s->second;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }

private:
    std::map<std::string, double> medians_;
    std::map<std::string, std::vector<double>> samples_;
};

}  // namespace

int main(int argc, char** argv) {
    const std::string literalName = "literal_cycle/" + kEdition;
    const std::string fastName = "fast_cycle/" + kEdition;
    const std::string transformName = "fast_transform/" + kEdition;
    const std::string sse2Name = "fast_transform_sse2/" + kEdition;
    const std::string fftwName = "fftw_transform";
    benchmark::RegisterBenchmark(literalName.c_str(), literalCycle)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(fastName.c_str(), fastCycle)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(transformName.c_str(), fastTransform)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(sse2Name.c_str(), sse2Transform)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(fftwName.c_str(), fftwTransform)->Unit(benchmark::kMicrosecond);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter(isatty(fileno(stdout)) != 0);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double literalTime = reporter.time(literalName);
    const double fastTime = reporter.time(fastName);
    const double transformTime = reporter.time(transformName);
    const double sse2Time = reporter.time(sse2Name);
    const double fftwTime = reporter.time(fftwName);
    auto ratio = [](const char* what, double a, double b, const char* goal) {
        if (a > 0 && b > 0) std::printf("  %-34s %7.2f   %s\n", what, a / b, goal);
    };
    std::printf("\nRatios, %s edition (CPU time per iteration; instruction set: %s):\n", kEdition.c_str(),
                analysis::fast::preferredIsa() == analysis::fast::Isa::Avx    ? "avx"
                : analysis::fast::preferredIsa() == analysis::fast::Isa::Sse2 ? "sse2"
                : analysis::fast::preferredIsa() == analysis::fast::Isa::Neon ? "neon"
                                                                              : "scalar");
    ratio("fast transform / FFTW transform", transformTime, fftwTime, "(goal: under 2)");
    ratio("fast cycle / FFTW transform", fastTime, fftwTime, "(goal: under 3)");
    ratio("fast transform, SSE2 only / FFTW", sse2Time, fftwTime, "");
    ratio("literal cycle / fast cycle", literalTime, fastTime, "");
    return 0;
}
