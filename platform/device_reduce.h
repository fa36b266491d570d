// Device-wide maximum of an array of doubles (Thrust's max_element: on the
// GPU under the CUDA device policy, on the CPU a sequential scan).
#pragma once

namespace device {

// Largest of the n entries at `p` (device memory). NaN orders above every
// number, so any NaN makes the result NaN whatever the reduction order.
// Throws thrust::system_error when the device reduction or the copy of its
// result fails.
double max_element(const double* p, int n);

}  // namespace device
