// Device-wide reductions over arrays of doubles (Thrust: on the GPU under the
// CUDA device policy, on the CPU a sequential scan): the largest entry with
// its position, and a count of entries above a bound.
#pragma once

namespace device {

// The largest of n entries and its 0-based position.
struct Largest {
    double value;
    int index;
};

// Largest of the n entries at `p` (device memory). NaN orders above every
// number, so any NaN makes the result NaN whatever the reduction order; among
// equal largest entries (NaNs included) the lowest position wins, so the
// position does not depend on the number of threads either. Throws
// thrust::system_error when the device reduction or the copy of its result
// fails.
Largest max_element(const double* p, int n);

// Number of the n entries at `p` (device memory) that exceed `bound` or are
// NaN. Throws thrust::system_error on failure.
int count_above(const double* p, int n, double bound);

}  // namespace device
