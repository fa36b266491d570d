// Model constants and one-row inputs for the tests of the borrower's decision
// kernels.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "model/normaldist_mex.h"
#include "solver/kernels/msd_topdown.h"
#include "solver/kernels/threshold_root.h"
#include "solver/model_constants.h"

namespace borrower_test {

// rra = 2 and a shock range of +-2 standard deviations. The values are
// binary fractions where that keeps cash and values exact in tests.
inline void set_default_constants(ModelConstants& mc)
{
    mc = ModelConstants{};
    mc.BETA = 0.5;
    mc.ONE_MINUS_RRA = -1.0;
    mc.U_SCALING = -1.0;
    mc.C_LB = 0x1p-20;
    mc.MSD_MLB = -0.0078125;
    mc.MSD_MUB = 0.0078125;
    mc.MSD_MMEAN = 0.0;
    mc.MSD_MSTD = 0.00390625;
    mc.MSD_PHI_MLB = shock_mass_below(mc.MSD_MLB, mc.MSD_MMEAN, mc.MSD_MSTD);
    mc.MSD_PHI_MUB = shock_mass_below(mc.MSD_MUB, mc.MSD_MMEAN, mc.MSD_MSTD);
    mc.MSD_MMASS = mc.MSD_PHI_MUB - mc.MSD_PHI_MLB;
    mc.ERRTOL_BISECT = 1e-10;
    mc.MAXITERS_BISECT = 100;
    mc.HOLDING_COST = 0.002;
    mc.PROB_HL = 0.05;
    mc.PROB_LH_ND = 0.81;
    mc.PROB_LH_D = 0.15;
    mc.DEBT_Z = 0.03125;
    mc.DEBT_M = 0.0625;
    mc.MAX_DEF_PROB = 0.75;
    mc.GRIDSIZE_Y = 1;
    mc.GRIDSIZE_MPR = 1;
    mc.GRIDSIZE_B = 1;
    std::fill(mc.GRID_Y_ND, mc.GRID_Y_ND + kMaxGridTfp, 1.0);
}

// Sets a rra = 1 - e utility.
inline void set_exponent(ModelConstants& mc, double e)
{
    mc.ONE_MINUS_RRA = e;
    mc.U_SCALING = 1.0 / e;
}

// Sets the m-shock support and the mass that goes with it.
inline void set_shock(ModelConstants& mc, double mlb, double mub, double mean, double stdev)
{
    mc.MSD_MLB = mlb;
    mc.MSD_MUB = mub;
    mc.MSD_MMEAN = mean;
    mc.MSD_MSTD = stdev;
    mc.MSD_PHI_MLB = shock_mass_below(mlb, mean, stdev);
    mc.MSD_PHI_MUB = shock_mass_below(mub, mean, stdev);
    mc.MSD_MMASS = mc.MSD_PHI_MUB - mc.MSD_PHI_MLB;
}

// Untruncated normal mass of the m shock on [lo, hi].
inline double mass(const ModelConstants& mc, double lo, double hi)
{
    return normcdf(hi - mc.MSD_MMEAN, mc.MSD_MSTD) - normcdf(lo - mc.MSD_MMEAN, mc.MSD_MSTD);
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

    // Writes the debt grid into the constants and sizes the grid.
    void install(ModelConstants& mc) const
    {
        mc.GRIDSIZE_Y = 1;
        mc.GRIDSIZE_MPR = 1;
        mc.GRIDSIZE_B = size();
        std::copy(grid_b.begin(), grid_b.end(), mc.GRID_B);
    }

    // Cash of choice j in state ib, as the borrower has it before the shock.
    double cash(const ModelConstants& mc, int j, int ib) const
    {
        const double b = grid_b[static_cast<size_t>(ib)];
        const double service = (1.0 - mc.DEBT_M) * mc.DEBT_Z + mc.DEBT_M;
        return qH_ND[static_cast<size_t>(j)] * (grid_b[static_cast<size_t>(j)] - (1.0 - mc.DEBT_M) * b) +
               (mc.GRID_Y_ND[0] - b * service);
    }

    // Sets the continuation value so that choice j has discounted
    // continuation v.
    void set_continuation(const ModelConstants& mc, int j, double v) { CVND[static_cast<size_t>(j)] = v / mc.BETA; }

    // Sets the issue price so that choice j leaves cash c in state ib.
    void set_cash(const ModelConstants& mc, int j, int ib, double c)
    {
        const double b = grid_b[static_cast<size_t>(ib)];
        const double service = (1.0 - mc.DEBT_M) * mc.DEBT_Z + mc.DEBT_M;
        qH_ND[static_cast<size_t>(j)] =
            (c - (mc.GRID_Y_ND[0] - b * service)) / (grid_b[static_cast<size_t>(j)] - (1.0 - mc.DEBT_M) * b);
    }
};

struct Outcome {
    double value, payH, payL, def_prob, def_thresh;
};

// msd_topdown for state ib of the row; installs the row first. Expects the
// same bits, and the same best choice at the top, from the search at the top
// started at every choice of the row, at none, and with no start given.
inline Outcome solve(ModelConstants& mc, const DebtRow& row, int ib, double VD)
{
    row.install(mc);
    auto run = [&](int32_t* start) {
        Outcome o{};
        msd_topdown(ModelConstantsRef(mc), o.value, o.payH, o.payL, o.def_prob, o.def_thresh, 0, 0, ib, VD,
                    row.qH_ND.data(), row.qL_ND.data(), row.qH_D.data(), row.qL_D.data(), row.CVND.data(),
                    row.defprob.data(), start);
        return o;
    };
    const Outcome o = run(nullptr);
    int32_t top = -1;
    run(&top);
    for (int32_t start = -1; start <= row.size(); ++start) {
        int32_t found = start;
        const Outcome got = run(&found);
        EXPECT_EQ(std::memcmp(&got, &o, sizeof o), 0) << "state " << ib << ", search started at " << start;
        EXPECT_EQ(found, top) << "state " << ib << ", search started at " << start;
    }
    return o;
}

// The plain sign-bit bisection, evaluating f at every midpoint (with
// MAXITERS_BISECT >= 1); the lower end of its last bracket into *last_lo.
inline double plain_bisection(const ModelConstants& mc, double lo, double hi, double a, double b, double k,
                              double* last_lo = nullptr)
{
    const ModelConstantsRef ref(mc);
    const bool lo_negative = std::signbit(m_root_fun(ref, lo, a, b, k));
    int n = 0;
    do {
        const double mid = (lo + hi) * 0.5;
        if (std::signbit(m_root_fun(ref, mid, a, b, k)) != lo_negative) {
            hi = mid;
        } else {
            lo = mid;
        }
        ++n;
    } while (!(hi - lo <= mc.ERRTOL_BISECT) && n < mc.MAXITERS_BISECT);
    if (last_lo) *last_lo = lo;
    return (lo + hi) * 0.5;
}

class BorrowerKernelTest : public ::testing::Test {
protected:
    void SetUp() override { set_default_constants(mc); }
    ModelConstantsRef ref() const { return ModelConstantsRef(mc); }

    ModelConstants mc;
};

}  // namespace borrower_test
