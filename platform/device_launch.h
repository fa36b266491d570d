// Per-state kernel launch and constant upload for both backends.
//
// A kernel is a per-state body `body(t)` for the flat state index t, which
// may assume 0 <= t < n: the launch runs it for exactly those t. The CUDA
// backend runs it as one thread per state in blocks of 128 threads, whose
// threads past the last state return at once; the CPU backend runs it for
// every t in [0, n) with OpenMP. Callers pass a lambda marked LIQ_LAMBDA that
// calls one kernel body.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstring>

#ifdef __CUDACC__
#include <cuda_runtime.h>
#else
#include <omp.h>

#include "platform/kernel_profile.h"
#endif

namespace device {

constexpr int kThreadsPerBlock = 128;

// ceil(n / 128) blocks, formed as the double n * 0.0078125 rounded up.
inline int block_count(int n) { return static_cast<int>(std::ceil(n * 0.0078125)); }

#ifdef __CUDACC__

// Prints "<operation> <what> failed: <CUDA error string>".
void report_cuda_failure(const char* operation, const char* what, cudaError_t status);

// Status of the last launch of `kernel`, reported as above; 0 when it started.
int check_launch(const char* kernel);

template <class Body>
__global__ void per_state_kernel(int n, Body body)
{
    const int t = static_cast<int>(blockIdx.x * blockDim.x + threadIdx.x);
    if (t < n) body(t);
}

// Launches `body` on the default stream; the caller synchronises.
template <class Body>
int launch(const char* kernel, int n, Body body)
{
    per_state_kernel<<<block_count(n), kThreadsPerBlock>>>(n, body);
    return check_launch(kernel);
}

template <class T>
int upload_constant(T& symbol, const void* src, size_t bytes, const char* name)
{
    cudaError_t status = cudaMemcpyToSymbol(symbol, src, bytes, 0, cudaMemcpyHostToDevice);
    if (status == cudaSuccess) return 0;
    report_cuda_failure("copy to the device constant", name, status);
    return 1;
}

#else

// Dynamic scheduling: the work per state of the Bellman step varies by orders
// of magnitude across the debt grid. About eight chunks per thread balance it,
// while chunks of at least 16 states keep the scheduling cost of the cheap
// kernels small. A launch of a single chunk runs on the calling thread.
inline int chunk_size(int n)
{
    const int chunk = n / (8 * omp_get_max_threads());
    return chunk > 16 ? chunk : 16;
}

template <class Body>
int launch(const char* kernel, int n, Body body)
{
    const profile::Scope timed(kernel);
    const int chunk = chunk_size(n);
#pragma omp parallel for schedule(dynamic, chunk) if (n > chunk)
    for (int t = 0; t < n; ++t) body(t);
    return 0;
}

template <class T>
int upload_constant(T& symbol, const void* src, size_t bytes, const char*)
{
    std::memcpy(&symbol, src, bytes);
    return 0;
}

#endif

}  // namespace device
