// Device-wide maximum of an array of doubles (Thrust's max_element under the
// device execution policy of the backend: CUDA or OpenMP).
#pragma once

namespace device {

// Largest of the n entries at `p` (device memory). NaN orders above every
// number, so any NaN makes the result NaN whatever the reduction order.
// Throws thrust::system_error when the device reduction or the copy of its
// result fails.
double max_element(const double* p, int n);

}  // namespace device
