// Tauchen discretisation of the exogenous processes: log TFP, the market price
// of risk, and the risk-neutral TFP transition conditional on both.
//
// Matrices are flat and row-major with the current point as the row and the
// next point running fastest. Routines print their failure on the console and
// return 1; 0 is success.
#pragma once

#include <cstdint>

// Discretises y' = c0 + rho*y + sigma*eps on n evenly spaced points from
// `lower` to `upper`. Writes grid[n] and P[n*n].
int32_t tauchen1d(double* grid, double* P, double c0, double rho, double sigma, int32_t n, double lower, double upper);

// Builds the log-TFP grid z[ny] with P_y[ny*ny], the mpr grid[nmpr] with
// P_mpr[nmpr*nmpr], and Q_y_mpr_ynext[ny*nmpr*ny], element
// (i*nmpr + k)*ny + j: risk-neutral probability of z_j next given z_i, x_k now.
int32_t tauchen2d_correlated(double* z, double* grid_mpr, double* P_y, double* P_mpr, double* Q_y_mpr_ynext,
                             double rho_tfp, double sigma_tfp, double mean_mpr, double rho_mpr, double sigma_mpr,
                             double corr_sdf_tfp_shock, int32_t ny, int32_t nmpr, double width_std_tfp,
                             double width_std_mpr);
