// The kernel chosen at run time: which kernels this build and this
// processor run, their names, and the one FRETLUME_KERNEL names.
#include "analysis/KernelChoice.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "analysis/KernelBuilds.h"

namespace analysis::fast {

const char* isaName(Isa isa) {
    // In the order of the enumeration.
    static constexpr const char* kNames[] = {"scalar", "sse2", "avx", "avx512", "neon", "lanes16"};
    static_assert(std::size(kNames) == std::size(kAllIsas), "one name for each kernel");
    const auto index = static_cast<std::size_t>(isa);
    return index < std::size(kNames) ? kNames[index] : "?";
}

bool supports(Isa isa) {
    switch (isa) {
        case Isa::Scalar:
        case Isa::Lanes16:
            return true;
        case Isa::Sse2:
            return FL_X86_VECTORS != 0;
        case Isa::Avx:
        case Isa::Avx512:
#if FL_X86_VECTORS
            // These check the operating system's support for the wide
            // registers too (it must save them on a switch). The init makes
            // them safe even before constructors have run.
            __builtin_cpu_init();
            return isa == Isa::Avx ? __builtin_cpu_supports("avx") != 0 : __builtin_cpu_supports("avx512f") != 0;
#else
            return false;
#endif
        case Isa::Neon:
            return FL_ARM_VECTORS != 0;
    }
    return false;
}

Isa widestIsa() {
    for (const Isa isa : {Isa::Avx512, Isa::Avx, Isa::Sse2, Isa::Neon}) {
        if (supports(isa)) return isa;
    }
    return Isa::Scalar;
}

bool kernelNamed(const char* name, Isa& isa, std::string& error) {
    if (name == nullptr || *name == '\0') {
        isa = widestIsa();
        return true;
    }
    std::string known;
    std::string here;
    for (const Isa candidate : kAllIsas) {
        if (std::strcmp(name, isaName(candidate)) == 0) {
            if (supports(candidate)) {
                isa = candidate;
                return true;
            }
            for (const Isa runs : kAllIsas) {
                if (!supports(runs)) continue;
                here += here.empty() ? "" : ", ";
                here += isaName(runs);
            }
            error = std::string(kKernelVariable) + ": kernel \"" + name + "\" does not run on this machine; it runs " +
                    here;
            return false;
        }
        known += known.empty() ? "" : ", ";
        known += isaName(candidate);
    }
    error = std::string(kKernelVariable) + ": unknown kernel \"" + name + "\"; the kernels are " + known;
    return false;
}

Isa preferredIsa() {
    static const Isa chosen = [] {
        Isa isa = widestIsa();
        std::string error;
        // Read once, before threads that could change the environment exist
        // (the check below runs before main).
        if (!kernelNamed(std::getenv(kKernelVariable), isa, error)) isa = widestIsa();  // NOLINT(concurrency-mt-unsafe)
        return isa;
    }();
    return chosen;
}

void checkKernelVariable() {
    Isa isa = Isa::Scalar;
    std::string error;
    if (kernelNamed(std::getenv(kKernelVariable), isa, error)) return;  // NOLINT(concurrency-mt-unsafe)
    std::fprintf(stderr, "%s\n", error.c_str());
    std::fflush(stderr);
    std::_Exit(2);
}

namespace {
// A wrong name is refused at start, not when the first store is analysed.
[[maybe_unused]] const bool kKernelVariableChecked = (checkKernelVariable(), true);
}  // namespace

}  // namespace analysis::fast
