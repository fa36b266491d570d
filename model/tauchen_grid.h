// The arithmetic core of the Tauchen method, shared by tauchen1d and the
// legacy module's discretisation, which differ only in their input checks and
// messages.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes grid[n], n evenly spaced points from `lower` to `upper`, and P[n*n],
// the Tauchen transition of y' = c0 + rho*y + sigma*eps on them. The inputs
// are not checked. Returns true when every row is a distribution: no entry
// below 0 and a sum within 1e-10 of 1 (a NaN sum is not).
bool tauchen_grid_and_rows(double* grid, double* P, double c0, double rho, double sigma, int32_t n, double lower,
                           double upper);

// True when the n entries at `row` form a distribution: none below 0 or NaN,
// and a sum within 1e-10 of 1.
bool is_distribution(const double* row, size_t n);
