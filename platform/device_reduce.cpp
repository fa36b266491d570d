// One source for both backends: the build compiles it with nvcc for CUDA and
// with the host compiler and THRUST_DEVICE_SYSTEM=OMP for the CPU.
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

// Thrust's max_element returns the first of the largest entries on every
// backend; reading the found element is the one 8-byte copy to the host.
Largest max_element(const double* p, int n)
{
    thrust::device_ptr<const double> first(p);
    thrust::device_ptr<const double> last = first + n;
    const thrust::device_ptr<const double> at = thrust::max_element(thrust::device, first, last, NanHighLess());
    return {*at, static_cast<int>(at - first)};
}

int count_above(const double* p, int n, double bound)
{
    thrust::device_ptr<const double> first(p);
    return static_cast<int>(thrust::count_if(thrust::device, first, first + n, AboveOrNaN{bound}));
}

}  // namespace device
