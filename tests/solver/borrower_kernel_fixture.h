// Constant block and one-row inputs for the tests of the borrower's decision
// kernels. On the CPU backend the constant block is a set of host globals;
// every fixture sets each constant those kernels read, since other tests of the
// executable leave their own values behind.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/normaldist_mex.h"
#include "solver/device_constants.h"
#include "solver/kernels/msd_topdown.h"
#include "solver/kernels/threshold_root.h"

namespace borrower_test {

// rra = 2 and a shock range of +-2 standard deviations. The values are
// binary fractions where that keeps cash and values exact in tests.
inline void set_default_constants()
{
    BETA = 0.5;
    ONE_MINUS_RRA = -1.0;
    U_SCALING = -1.0;
    C_LB = 0x1p-20;
    MSD_MLB = -0.0078125;
    MSD_MUB = 0.0078125;
    MSD_MMEAN = 0.0;
    MSD_MSTD = 0.00390625;
    MSD_MMASS = normcdf(MSD_MUB - MSD_MMEAN, MSD_MSTD) - normcdf(MSD_MLB - MSD_MMEAN, MSD_MSTD);
    ERRTOL_BISECT = 1e-10;
    MAXITERS_BISECT = 100;
    HOLDING_COST = 0.002;
    PROB_HL = 0.05;
    PROB_LH_ND = 0.81;
    PROB_LH_D = 0.15;
    DEBT_Z = 0.03125;
    DEBT_M = 0.0625;
    MAX_DEF_PROB = 0.75;
    GRIDSIZE_Y = 1;
    GRIDSIZE_MPR = 1;
    GRIDSIZE_B = 1;
    std::fill(GRID_Y_ND, GRID_Y_ND + kMaxGridTfp, 1.0);
    std::fill(GRID_U_YD, GRID_U_YD + kMaxGridTfp, 0.0);
    std::fill(GRID_B, GRID_B + kMaxGridB, 0.0);
}

// Sets a rra = 1 - e utility.
inline void set_exponent(double e)
{
    ONE_MINUS_RRA = e;
    U_SCALING = 1.0 / e;
}

// Sets the m-shock support and the mass that goes with it.
inline void set_shock(double mlb, double mub, double mean, double stdev)
{
    MSD_MLB = mlb;
    MSD_MUB = mub;
    MSD_MMEAN = mean;
    MSD_MSTD = stdev;
    MSD_MMASS = normcdf(mub - mean, stdev) - normcdf(mlb - mean, stdev);
}

// Untruncated normal mass of the m shock on [lo, hi].
inline double mass(double lo, double hi)
{
    return normcdf(hi - MSD_MMEAN, MSD_MSTD) - normcdf(lo - MSD_MMEAN, MSD_MSTD);
}

// The arrays of one exogenous state (GRIDSIZE_Y = GRIDSIZE_MPR = 1), one
// entry per debt grid point, with the debt grid itself.
struct DebtRow {
    std::vector<double> grid_b, qH_ND, qL_ND, qH_D, qL_D, CVND, defprob;

    explicit DebtRow(std::vector<double> grid)
        : grid_b(grid),
          qH_ND(grid.size(), 0.0),
          qL_ND(grid.size(), 0.0),
          qH_D(grid.size(), 0.0),
          qL_D(grid.size(), 0.0),
          CVND(grid.size(), 0.0),
          defprob(grid.size(), 0.0)
    {
    }

    int size() const { return static_cast<int>(grid_b.size()); }

    // Writes the debt grid into the constant block and sizes the grid.
    void install() const
    {
        GRIDSIZE_Y = 1;
        GRIDSIZE_MPR = 1;
        GRIDSIZE_B = size();
        std::copy(grid_b.begin(), grid_b.end(), GRID_B);
    }

    // Cash of choice j in state ib, as the borrower has it before the shock.
    double cash(int j, int ib) const
    {
        const double b = grid_b[static_cast<size_t>(ib)];
        const double service = (1.0 - DEBT_M) * DEBT_Z + DEBT_M;
        return qH_ND[static_cast<size_t>(j)] * (grid_b[static_cast<size_t>(j)] - (1.0 - DEBT_M) * b) +
               (GRID_Y_ND[0] - b * service);
    }

    // Sets the continuation value so that choice j has discounted
    // continuation v.
    void set_continuation(int j, double v) { CVND[static_cast<size_t>(j)] = v / BETA; }

    // Sets the issue price so that choice j leaves cash c in state ib.
    void set_cash(int j, int ib, double c)
    {
        const double b = grid_b[static_cast<size_t>(ib)];
        const double service = (1.0 - DEBT_M) * DEBT_Z + DEBT_M;
        qH_ND[static_cast<size_t>(j)] =
            (c - (GRID_Y_ND[0] - b * service)) / (grid_b[static_cast<size_t>(j)] - (1.0 - DEBT_M) * b);
    }
};

struct Outcome {
    double value, payH, payL, def_prob, def_thresh;
};

// msd_topdown for state ib of the row; installs the row first.
inline Outcome solve(const DebtRow& row, int ib, double VD)
{
    row.install();
    Outcome o{};
    msd_topdown(o.value, o.payH, o.payL, o.def_prob, o.def_thresh, 0, 0, ib, VD, row.qH_ND.data(),
                row.qL_ND.data(), row.qH_D.data(), row.qL_D.data(), row.CVND.data(), row.defprob.data());
    return o;
}

// The plain sign-bit bisection, evaluating f at every midpoint (with
// MAXITERS_BISECT >= 1); the lower end of its last bracket into *last_lo.
inline double plain_bisection(double lo, double hi, double a, double b, double k, double* last_lo = nullptr)
{
    const bool lo_negative = std::signbit(m_root_fun(lo, a, b, k));
    int n = 0;
    do {
        const double mid = (lo + hi) * 0.5;
        if (std::signbit(m_root_fun(mid, a, b, k)) != lo_negative) {
            hi = mid;
        } else {
            lo = mid;
        }
        ++n;
    } while (!(hi - lo <= ERRTOL_BISECT) && n < MAXITERS_BISECT);
    if (last_lo) *last_lo = lo;
    return (lo + hi) * 0.5;
}

class BorrowerKernelTest : public ::testing::Test {
protected:
    void SetUp() override { set_default_constants(); }
};

}  // namespace borrower_test
