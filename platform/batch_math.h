// Batches of independent evaluations of the math library's pow and exp,
// for kernels that need many at once (the nodes of the quadrature), and
// single powers by the same shortcuts.
//
// Every result is exactly the value the scalar function gives, so a kernel
// that evaluates a batch computes what it would compute one call at a time.
// The CUDA backend loops over the device's scalar functions. The CPU backend
// (batch_math_cpu.cpp) evaluates a batch in vector registers (AVX2 where the
// processor has it, picked when the module loads) to about 2^-64 relative
// (pow(x, -1) as the quotient 1 / x with its exact residual), and returns
// that value rounded to double only where it is certain to be
// the value of the scalar function: where the exact result lies well clear
// of a rounding boundary, the scalar function (within 0.52 units in the last
// place) rounds it the same way. The few others (about 3 in 100), and
// special operands, go to the scalar function itself.
#pragma once

#include <cmath>

namespace batch {

// Largest batch.
constexpr int kMaxBatch = 32;

#ifdef __CUDACC__

// out[i] = pow(x[i], y) for i < n.
__device__ inline void pow(const double* x, double y, double* out, int n)
{
    for (int i = 0; i < n; ++i) out[i] = ::pow(x[i], y);
}

// out[i] = exp(x[i]) for i < n.
__device__ inline void exp(const double* x, double* out, int n)
{
    for (int i = 0; i < n; ++i) out[i] = ::exp(x[i]);
}

// pow(x, y).
__device__ inline double single_pow(double x, double y) { return ::pow(x, y); }

#else

// out[i] = pow(x[i], y) for i < n <= kMaxBatch.
void pow(const double* x, double y, double* out, int n);

// out[i] = exp(x[i]) for i < n <= kMaxBatch.
void exp(const double* x, double* out, int n);

// pow(x, y) for a single operand, with the shortcut of the batches where
// they have one that needs no vector (y = -1, a quotient).
double single_pow(double x, double y);

#endif

}  // namespace batch
