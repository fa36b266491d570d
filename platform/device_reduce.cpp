// One source for both backends: the build compiles it with nvcc for CUDA and
// with the host compiler and THRUST_DEVICE_SYSTEM=OMP for the CPU.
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

double max_element(const double* p, int n)
{
    thrust::device_ptr<const double> first(p);
    thrust::device_ptr<const double> last = first + n;
    return *thrust::max_element(thrust::device, first, last, NanHighLess());
}

}  // namespace device
