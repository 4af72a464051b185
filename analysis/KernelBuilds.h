// Which kernels of the fast transform this build compiles: the x86-64
// vector kernels (SSE2, AVX, AVX-512F) or the arm64 one (Advanced SIMD,
// part of every arm64 processor the Linux ABI runs on). The scalar and
// sixteen-lane kernels are built everywhere. Read by the kernels
// (analysis/FastTransform.cpp) and the choice among them
// (analysis/KernelChoice.cpp).
#pragma once

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define FL_X86_VECTORS 1
#else
#define FL_X86_VECTORS 0
#endif

#if defined(__aarch64__) && defined(__ARM_NEON) && (defined(__GNUC__) || defined(__clang__))
#define FL_ARM_VECTORS 1
#else
#define FL_ARM_VECTORS 0
#endif
