// One source for both backends: the build compiles it with nvcc for CUDA and
// with the host compiler for the CPU.
#include "platform/device_reduce.h"

#include <thrust/count.h>
#include <thrust/device_ptr.h>
#include <thrust/execution_policy.h>
#include <thrust/extrema.h>

#include "platform/hostdev.h"

namespace device {
namespace {

// Strict weak order with NaN above every number (and NaNs equal).
struct NanHighLess {
    LIQ_HD bool operator()(double a, double b) const
    {
        if (b != b) return a == a;
        return a < b;
    }
};

struct AboveOrNaN {
    double bound;
    LIQ_HD bool operator()(double x) const { return !(x <= bound); }
};

}  // namespace

#ifdef __CUDACC__

// Thrust's max_element returns the first of the largest entries; reading it
// through the device pointer is the one 8-byte copy to the host.
Largest max_element(const double* p, int n)
{
    thrust::device_ptr<const double> first(p);
    const thrust::device_ptr<const double> at = thrust::max_element(thrust::device, first, first + n, NanHighLess());
    return {*at, static_cast<int>(at - first)};
}

int count_above(const double* p, int n, double bound)
{
    thrust::device_ptr<const double> first(p);
    return static_cast<int>(thrust::count_if(thrust::device, first, first + n, AboveOrNaN{bound}));
}

#else

// Thrust's OpenMP reduction reads and writes its seed and partial results
// through thrust::reference, which dispatches by binding a null system pointer
// to a reference (undefined behaviour, stopped by UBSan); a sequential scan over
// raw pointers has none. Both return the first largest entry.
Largest max_element(const double* p, int n)
{
    const double* at = thrust::max_element(thrust::seq, p, p + n, NanHighLess());
    return {*at, static_cast<int>(at - p)};
}

int count_above(const double* p, int n, double bound)
{
    return static_cast<int>(thrust::count_if(thrust::seq, p, p + n, AboveOrNaN{bound}));
}

#endif

}  // namespace device
