// Qualifiers that let one function body compile for both backends.
//
// LIQ_HD marks pure functions (no model constants) callable from host and
// device code. LIQ_DEVICE marks the per-state kernel bodies and the routines
// that read the model constants (platform/constant_block.h): device code
// under nvcc (the CUDA variant never runs them on the host), ordinary host
// code otherwise.
#pragma once

#ifdef __CUDACC__
#define LIQ_HD __host__ __device__
#define LIQ_DEVICE __device__
#define LIQ_LAMBDA __device__
#else
#define LIQ_HD
#define LIQ_DEVICE
#define LIQ_LAMBDA
#endif

// On x86-64 host builds the kernels that use fused multiply-adds are compiled
// a second time for processors with the FMA instructions, picked when the
// module loads. Both versions give the same bits (fma is exact either way);
// the generic one calls the math library's fma, which is much slower.
// Everything the kernel calls within its unit is inlined into each version.
#if !defined(__CUDACC__) && defined(__x86_64__) && defined(__GNUC__)
#define LIQ_FMA_CLONES __attribute__((target_clones("fma", "default"), flatten))
#else
#define LIQ_FMA_CLONES
#endif

// Kernels with loops that the compiler vectorises are compiled for
// x86-64-v3 (AVX2 and FMA) as well, picked when the module loads. Vector and
// scalar instructions round alike and -ffp-contract=off holds in both, so
// they give the same bits; what the kernel calls within its unit is inlined
// into each version. LIQ_NO_UNROLL keeps a short loop of constant
// count from being unrolled before the vectoriser sees it.
#if !defined(__CUDACC__) && defined(__x86_64__) && defined(__GNUC__)
#define LIQ_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v3", "default"), flatten))
#define LIQ_NO_UNROLL _Pragma("GCC unroll 1")
#else
#define LIQ_VECTOR_CLONES
#define LIQ_NO_UNROLL
#endif

// The longest run of states of one row that a body of a stage of row runs
// (device::rows) is given: one state per thread on the CUDA backend, runs
// of 64 on the CPU. A body may keep a run's values in arrays of kRowRun.
#ifdef __CUDACC__
constexpr int kRowRun = 1;
#else
constexpr int kRowRun = 64;
#endif
