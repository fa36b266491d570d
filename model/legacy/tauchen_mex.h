// Tauchen discretisation of the older model's log TFP, a mean-zero AR(1)
// process on a grid whose bounds are given directly.
#pragma once

#include <cstdint>

// Discretises z' = rho*z + sigma*eps on n evenly spaced points from `lower`
// (below 0) to `upper` (above 0). Writes grid[n] and P[n*n], row-major with the
// current point as the row. Returns 0, or 1 after printing the reason.
int32_t Tauchen(double* grid, double* P, double rho, double sigma, int32_t n, double lower, double upper);
