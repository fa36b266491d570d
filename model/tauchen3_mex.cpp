// Tauchen discretisation of log TFP and the market price of risk, and the
// risk-neutral TFP transition implied by the correlated pricing shock.
#include "model/tauchen3_mex.h"

#include <cmath>
#include <cstddef>

#include "model/normaldist_mex.h"
#include "model/tauchen_grid.h"
#include "platform/console.h"

bool is_distribution(const double* row, size_t n)
{
    double sum = 0;
    for (size_t j = 0; j < n; ++j) {
        if (!(row[j] >= 0)) return false;
        sum += row[j];
    }
    return std::fabs(sum - 1) <= 1e-10;
}

bool tauchen_grid_and_rows(double* grid, double* P, double c0, double rho, double sigma, int32_t n, double lower,
                           double upper)
{
    const size_t N = static_cast<size_t>(n);
    const double step = (upper - lower) / (n - 1);
    grid[0] = lower;
    // Each point from its index, so rounding does not accumulate along the grid.
    for (size_t i = 1; i < N; ++i) grid[i] = static_cast<double>(i) * step + lower;

    const double h = step / 2;
    bool valid = true;
    for (size_t i = 0; i < N; ++i) {
        const double mean = rho * grid[i] + c0;
        double* row = P + i * N;
        for (size_t j = 0; j < N; ++j) {
            if (j == 0)
                row[j] = normcdf(grid[0] + h - mean, sigma);
            else if (j == N - 1)
                row[j] = 1 - normcdf(grid[N - 1] - h - mean, sigma);
            else
                row[j] = normcdf(grid[j] + h - mean, sigma) - normcdf(grid[j] - h - mean, sigma);
        }
        if (!is_distribution(row, N)) valid = false;
    }
    return valid;
}

int32_t tauchen1d(double* grid, double* P, double c0, double rho, double sigma, int32_t n, double lower, double upper)
{
    const double mean = c0 / (1 - rho);
    // Written as "all hold" so that a NaN anywhere fails.
    if (!(std::fabs(rho) < 1 && sigma > 0 && n >= 2 && lower < mean && mean < upper)) {
        console::print("tauchen1d: check input parameters.\n");
        return 1;
    }
    if (!tauchen_grid_and_rows(grid, P, c0, rho, sigma, n, lower, upper)) {
        console::print("tauchen1d: did not produce valid transition probabilities.\n");
        return 1;
    }
    return 0;
}

int32_t tauchen2d_correlated(double* z, double* grid_mpr, double* P_y, double* P_mpr, double* Q_y_mpr_ynext,
                             double rho_tfp, double sigma_tfp, double mean_mpr, double rho_mpr, double sigma_mpr,
                             double corr_sdf_tfp_shock, int32_t ny, int32_t nmpr, double width_std_tfp,
                             double width_std_mpr)
{
    if (!(std::fabs(rho_tfp) < 1 && std::fabs(rho_mpr) < 1 && sigma_tfp > 0 && sigma_mpr > 0 &&
          std::fabs(corr_sdf_tfp_shock) <= 1 && width_std_tfp > 0 && width_std_mpr > 0 && ny >= 2 && nmpr >= 1)) {
        console::print("ContructGrids:: check parameters");
        return 1;
    }

    const double sd_z = sigma_tfp / std::sqrt(1 - rho_tfp * rho_tfp);
    if (tauchen1d(z, P_y, 0, rho_tfp, sigma_tfp, ny, -width_std_tfp * sd_z, width_std_tfp * sd_z)) return 1;

    if (nmpr >= 2) {
        const double half_width = width_std_mpr * sigma_mpr / std::sqrt(1 - rho_mpr * rho_mpr);
        if (tauchen1d(grid_mpr, P_mpr, (1 - rho_mpr) * mean_mpr, rho_mpr, sigma_mpr, nmpr, mean_mpr - half_width,
                      mean_mpr + half_width))
            return 1;
    } else {
        grid_mpr[0] = mean_mpr;
        P_mpr[0] = 1.0;
    }

    // Each row (i, k) is row i of P_y tilted by the pricing kernel at mpr point
    // k and renormalised. The tilt is exp(a_j); a factor common to the row
    // cancels in the renormalisation, so where exp(a_j) would overflow (or the
    // whole row underflow) the row is computed as exp(a_j - max a) instead,
    // which no admissible parameters can break. The tilt is evaluated twice
    // rather than stored so that this step needs no memory of its own.
    const double c = corr_sdf_tfp_shock;
    const size_t NY = static_cast<size_t>(ny);
    const size_t NMPR = static_cast<size_t>(nmpr);
    for (size_t t = 0; t < NY * NMPR; ++t) {
        const size_t i = t / NMPR;
        const size_t k = t % NMPR;
        const double x = grid_mpr[k];
        const double* prow = P_y + i * NY;
        auto exponent = [&](size_t j) { return 0.5 * x * x * (1 - c * c) - x * c * (z[j] - rho_tfp * z[i]); };
        auto row_sum = [&](double shift) {
            double S = 0;
            for (size_t j = 0; j < NY; ++j) S += std::exp(exponent(j) - shift) * prow[j];
            return S;
        };
        double shift = 0;
        double S = row_sum(shift);
        if (!(S > 0 && std::isfinite(S))) {
            shift = exponent(0);
            for (size_t j = 1; j < NY; ++j) shift = std::fmax(shift, exponent(j));
            S = row_sum(shift);
        }
        double* qrow = Q_y_mpr_ynext + (i * NMPR + k) * NY;
        for (size_t j = 0; j < NY; ++j) qrow[j] = std::exp(exponent(j) - shift) * (1 / S) * prow[j];
        if (!is_distribution(qrow, NY)) {
            console::print("tauchen2d_correlated: did not produce valid risk-neutral transition probabilities.\n");
            return 1;
        }
    }
    return 0;
}
