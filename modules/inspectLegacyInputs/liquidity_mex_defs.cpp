// Reading, grid construction and report of the older parameter record, by the
// same reading rules as the current one.
#include "modules/inspectLegacyInputs/liquidity_mex_defs.h"

#include <cmath>
#include <cstddef>
#include <new>
#include <utility>

#include "model/parms_common.h"
#include "modules/inspectLegacyInputs/tauchen_mex.h"

namespace {

// The reads are chained with ||, so the first one to return nonzero ends the chain and the
// function returns 1. Fields after that point keep their earlier values, which is why a record
// from a failed read must not be used.
int32_t read_keys(LegacyParms& p, const mxArray* s)
{
    if (ReadParmScalar(p.rra, s, "rra") || ReadParmScalar(p.beta, s, "beta") || ReadParmScalar(p.clb, s, "clb") ||
        ReadParmScalar(p.msd_mDval, s, "msd_mDval") || ReadParmScalar(p.msd_mlb, s, "msd_mlb") ||
        ReadParmScalar(p.msd_mub, s, "msd_mub") || ReadParmScalar(p.msd_mmean, s, "msd_mmean") ||
        ReadParmScalar(p.msd_mstd, s, "msd_mstd"))
        return 1;
    // Derived from the four values just read, so it has to wait until the first chain has
    // succeeded. This is why the reading is split in two.
    p.msd_mmass = MShockMass(p.msd_mlb, p.msd_mub, p.msd_mmean, p.msd_mstd);

    // Order matters within this chain: gridsize_tfp is read and checked before gridsize_b, because
    // the second product uses both. The products are widened to 64 bits before multiplying: 50000
    // * 50000 is 2500000000, beyond the int32_t limit of 2147483647, and would overflow before
    // CheckArrayLength saw it.
    if (ReadParmScalar(p.max_def_prob, s, "max_def_prob") || ReadParmScalar(p.d_y, s, "d_y") ||
        ReadParmScalar(p.d_yy, s, "d_yy") || ReadParmScalar(p.d_b, s, "d_b") || ReadParmScalar(p.d_bb, s, "d_bb") ||
        ReadParmScalar(p.d_yb, s, "d_yb") ||

        ReadParmScalar(p.errtol_bisect, s, "errtol_bisect") ||
        ReadParmScalar(p.maxiters_bisect, s, "maxiters_bisect") || ReadParmScalar(p.rH, s, "rH") ||
        ReadParmScalar(p.rL, s, "rL") || ReadParmScalar(p.holding_cost, s, "holding_cost") ||
        ReadParmScalar(p.prob_liqshock, s, "prob_liqshock") ||
        ReadParmScalar(p.prob_meet_mkt_maker_ND, s, "prob_meet_mkt_maker_ND") ||
        ReadParmScalar(p.prob_meet_mkt_maker_D, s, "prob_meet_mkt_maker_D") ||
        ReadParmScalar(p.bargain_power_mkt_maker_ND, s, "bargain_power_mkt_maker_ND") ||
        ReadParmScalar(p.bargain_power_mkt_maker_D, s, "bargain_power_mkt_maker_D") ||
        ReadParmScalar(p.reenterprob, s, "reenterprob") || ReadParmScalar(p.debt_z, s, "debt_z") ||
        ReadParmScalar(p.debt_m, s, "debt_m") || ReadParmScalar(p.debt_writedown_reentry, s, "debt_writedown_reentry") ||
        ReadParmScalar(p.recovery_bmax, s, "recovery_bmax") ||

        // The grid sizes are refused as soon as they are read, before they size anything.
        ReadParmScalar(p.gridsize_tfp, s, "gridsize_tfp") || CheckGridSize("gridsize_tfp", p.gridsize_tfp) ||
        CheckArrayLength("gridsize_tfp", int64_t{p.gridsize_tfp} * p.gridsize_tfp, "gridsize_tfp*gridsize_tfp") ||
        ReadParmScalar(p.gridsize_b, s, "gridsize_b") || CheckGridSize("gridsize_b", p.gridsize_b) ||
        CheckArrayLength("gridsize_b", int64_t{p.gridsize_tfp} * p.gridsize_b, "gridsize_tfp*gridsize_b") ||
        ReadParmScalar(p.bmax, s, "bmax") || ReadParmScalar(p.sigma_tfp, s, "sigma_tfp") ||
        ReadParmScalar(p.rho_tfp, s, "rho_tfp") || ReadParmScalar(p.tfp_lb, s, "tfp_lb") ||
        ReadParmScalar(p.tfp_ub, s, "tfp_ub") || ReadParmScalar(p.conv_chk_tfp_lb, s, "conv_chk_tfp_lb") ||
        ReadParmScalar(p.conv_chk_tfp_ub, s, "conv_chk_tfp_ub") || ReadParmScalar(p.maxiters, s, "maxiters") ||
        ReadParmScalar(p.errtolV, s, "errtolV") || ReadParmScalar(p.errtolQ, s, "errtolQ") ||
        ReadParmScalar(p.NumUpdateRegimes, s, "NumUpdateRegimes"))
        return 1;

    // Comes last because NumUpdateRegimes must already be read when it is passed on. The result of
    // this call becomes the result of the whole read.
    return ReadUpdateSchedule(s, p.NumUpdateRegimes, p.UpdateRegimeIter, p.UpdateWeightOldV, p.UpdateWeightOldQ,
                              p.UpdateWeightOldDefProb);
}

// Expects a record that read_keys accepted, since the grid sizes are used here without another
// check. Returns 1 if Tauchen fails, otherwise 0.
int32_t build_grids(LegacyParms& p)
{
    // Converted to size_t so that the products ny * ny and ny * nb below are not computed in
    // 32-bit int.
    const size_t ny = static_cast<size_t>(p.gridsize_tfp);
    const size_t nb = static_cast<size_t>(p.gridsize_b);

    // Must precede the loop, which reads grid_b[j] for each j below nb.
    FillDebtGrid(p.grid_b, p.bmax, p.gridsize_b);

    // Log TFP, needed only until the loop turns it into levels, so it is not kept in the record.
    std::vector<double> z(ny);
    std::vector<double> transition(ny * ny);
    // On failure the function leaves before the output, utility and transition arrays are
    // assigned, although grid_b is already filled.
    if (Tauchen(z.data(), transition.data(), p.rho_tfp, p.sigma_tfp, p.gridsize_tfp, p.tfp_lb, p.tfp_ub)) return 1;

    p.grid_y_nd.assign(ny, 0.0);
    p.grid_y_d.assign(ny * nb, 0.0);
    p.grid_u_yd.assign(ny * nb, 0.0);
    // Moving hands over the ny * ny buffer without copying it; transition must not be read after
    // this line.
    p.P_y = std::move(transition);
    for (size_t i = 0; i < ny; ++i) {
        // The grid is in logs, so a point z = 0 becomes output 1.
        const double y = std::exp(z[i]);
        p.grid_y_nd[i] = y;
        for (size_t j = 0; j < nb; ++j) {
            const double b = p.grid_b[j];
            // Quadratic in output and debt with a cross term. With y = 1, b = 0.5, d_y = -0.1,
            // d_yy = 0.2, d_b = 0.04, d_bb = 0.08 and d_yb = 0.02 the terms are 0.2 - 0.1 + 0.02 +
            // 0.02 + 0.01 = 0.15.
            const double cost = y * p.d_yy * y + y * p.d_y + b * p.d_b + b * p.d_bb * b + y * p.d_yb * b;
            // Debt varies fastest: with nb = 3, TFP point 2 and debt point 1 land at 2 * 3 + 1 =
            // 7.
            const size_t k = i * nb + j;
            p.grid_y_d[k] = OutputInDefault(y, cost);
            // Uses the default output stored on the line above, so the two must stay in this
            // order.
            p.grid_u_yd[k] = UtilityOfOutput(p.grid_y_d[k], p.clb, p.rra);
        }
    }
    return 0;
}

}  // namespace

// Runs the read and then the grid construction, turning a failed vector allocation in either into
// the same return value 1 as a refused key. On 1 the record may be partly filled.
int32_t ReadLegacyParms(LegacyParms& parms, const mxArray* s)
{
    try {
        // Grids are built only after a complete read; otherwise their sizes could be zero or
        // unchecked.
        if (read_keys(parms, s)) return 1;
        return build_grids(parms);
    } catch (const std::bad_alloc&) {
        mexPrintf("Unable to allocate memory for the parameter arrays.\n");
        return 1;
    }
}

// Changes nothing in the record. Doubles go through %g, which keeps six significant digits, so
// 0.123456789 appears as 0.123457.
void PrintLegacyParms(const LegacyParms& p)
{
    mexPrintf("Parameters:\n");
    mexPrintf("rra: %g\n", p.rra);
    mexPrintf("beta: %g\n", p.beta);
    mexPrintf("msd_mDval: %g\n", p.msd_mDval);
    mexPrintf("msd_mlb: %g\n", p.msd_mlb);
    mexPrintf("msd_mub: %g\n", p.msd_mub);
    mexPrintf("msd_mmean: %g\n", p.msd_mmean);
    mexPrintf("msd_mstd: %g\n", p.msd_mstd);
    // Computed in read_keys, not taken from the structure as the other values in this list are.
    mexPrintf("msd_mmass: %g\n", p.msd_mmass);
    mexPrintf("errtol_bisect: %g\n", p.errtol_bisect);
    mexPrintf("maxiters_bisect: %d\n", p.maxiters_bisect);
    mexPrintf("rH: %g\n", p.rH);
    mexPrintf("rL: %g\n", p.rL);
    mexPrintf("holding_cost: %g\n", p.holding_cost);
    mexPrintf("prob_meet_mkt_maker_ND: %g\n", p.prob_meet_mkt_maker_ND);
    mexPrintf("prob_meet_mkt_maker_D: %g\n", p.prob_meet_mkt_maker_D);
    mexPrintf("bargain_power_mkt_maker_ND: %g\n", p.bargain_power_mkt_maker_ND);
    mexPrintf("bargain_power_mkt_maker_D: %g\n", p.bargain_power_mkt_maker_D);
    mexPrintf("reenterprob: %g\n", p.reenterprob);
    mexPrintf("debt_z: %g\n", p.debt_z);
    mexPrintf("debt_m: %g\n", p.debt_m);
    mexPrintf("debt_writedown_reentry: %g\n", p.debt_writedown_reentry);
    mexPrintf("max_def_prob: %g\n", p.max_def_prob);
    mexPrintf("gridsize_tfp: %d\n", p.gridsize_tfp);
    mexPrintf("gridsize_b: %d\n", p.gridsize_b);
    mexPrintf("bmax: %g\n", p.bmax);
    mexPrintf("tfp_lb: %g\n", p.tfp_lb);
    mexPrintf("tfp_ub: %g\n", p.tfp_ub);
    mexPrintf("conv_chk_tfp_lb: %g\n", p.conv_chk_tfp_lb);
    mexPrintf("conv_chk_tfp_ub: %g\n", p.conv_chk_tfp_ub);
    mexPrintf("rho_tfp: %g\n", p.rho_tfp);
    mexPrintf("sigma_tfp: %g\n", p.sigma_tfp);
    mexPrintf("d_y: %g\n", p.d_y);
    mexPrintf("d_yy: %g\n", p.d_yy);
    mexPrintf("d_b: %g\n", p.d_b);
    mexPrintf("d_bb: %g\n", p.d_bb);
    mexPrintf("d_yb: %g\n", p.d_yb);
    mexPrintf("maxiters: %d\n", p.maxiters);
    mexPrintf("errtolV: %g\n", p.errtolV);
    mexPrintf("errtolQ: %g\n", p.errtolQ);
    mexPrintf("NumUpdateRegimes: %d\n", p.NumUpdateRegimes);
    PrintUpdateSchedule(p.UpdateRegimeIter, p.UpdateWeightOldV, p.UpdateWeightOldQ, p.UpdateWeightOldDefProb);
}
