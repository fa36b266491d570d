// One source for both backends: the build compiles it with nvcc for CUDA and
// with the host compiler for the CPU.
#include "platform/device_reduce.h"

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

}  // namespace

#ifdef __CUDACC__

// Reading the found element through the device pointer is the one 8-byte
// copy to the host.
double max_element(const double* p, int n)
{
    thrust::device_ptr<const double> first(p);
    return *thrust::max_element(thrust::device, first, first + n, NanHighLess());
}

#else

// Thrust's OpenMP reduction reads and writes its seed and partial results
// through thrust::reference, which dispatches by binding a null system pointer
// to a reference (undefined behaviour, stopped by UBSan); a sequential scan over
// raw pointers has none. Both return the first largest entry: the same value.
double max_element(const double* p, int n) { return *thrust::max_element(thrust::seq, p, p + n, NanHighLess()); }

#endif

}  // namespace device
