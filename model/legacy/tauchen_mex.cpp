#include "model/legacy/tauchen_mex.h"

#include <cmath>

#include "model/tauchen_grid.h"
#include "platform/console.h"

int32_t Tauchen(double* grid, double* P, double rho, double sigma, int32_t n, double lower, double upper)
{
    // Written as "all hold" so that a NaN anywhere fails.
    if (!(std::fabs(rho) < 1 && sigma > 0 && n >= 2 && lower < 0 && upper > 0)) {
        console::print("Tauchen: check input parameters.\n");
        return 1;
    }
    // No intercept: the rows are those of tauchen1d with c0 = 0.
    if (!tauchen_grid_and_rows(grid, P, 0, rho, sigma, n, lower, upper)) {
        console::print("Tauchen: did not produce valid transition probabilities.\n");
        return 1;
    }
    return 0;
}
