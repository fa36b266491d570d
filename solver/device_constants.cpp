/*
 * Holds the parameter block that the kernels read by name and fills it from a parameter record.
 * OpenDevice is the way in: it checks the device number, takes the process-wide lock, selects the
 * device and then uploads. The upload first computes the derived coefficients and the re-entry
 * tables on the host, then copies them along with the plain parameters and grids. The lock passes
 * to the caller, who must keep it while kernels still read the block.
 */
#include "solver/device_constants.h"

#include <cmath>
#include <cstddef>

#include "solver/constant_upload.h"

#include "platform/console.h"
#include "platform/device_launch.h"
#include "platform/device_runtime.h"

LIQ_CONSTANT double BETA;
LIQ_CONSTANT double ONE_MINUS_RRA;
LIQ_CONSTANT double U_SCALING;
LIQ_CONSTANT double C_LB;
LIQ_CONSTANT double MSD_MLB;
LIQ_CONSTANT double MSD_MUB;
LIQ_CONSTANT double MSD_MMEAN;
LIQ_CONSTANT double MSD_MSTD;
LIQ_CONSTANT double MSD_MMASS;
LIQ_CONSTANT double ERRTOL_BISECT;
LIQ_CONSTANT int32_t MAXITERS_BISECT;
LIQ_CONSTANT double R;
LIQ_CONSTANT double HOLDING_COST;
LIQ_CONSTANT double PROB_HL;
LIQ_CONSTANT double PROB_LH_ND;
LIQ_CONSTANT double PROB_LH_D;
LIQ_CONSTANT double REENTERPROB;
LIQ_CONSTANT double DEBT_Z;
LIQ_CONSTANT double DEBT_M;
LIQ_CONSTANT double MAX_DEF_PROB;
LIQ_CONSTANT int32_t GRIDSIZE_Y;
LIQ_CONSTANT int32_t GRIDSIZE_MPR;
LIQ_CONSTANT int32_t GRIDSIZE_B;
// Sized for the largest grid; an upload writes just the first GRIDSIZE_Y or GRIDSIZE_B entries, so
// what lies beyond them is not part of the current grid.
LIQ_CONSTANT double GRID_Y_ND[kMaxGridTfp];
LIQ_CONSTANT double GRID_U_YD[kMaxGridTfp];
LIQ_CONSTANT double GRID_B[kMaxGridB];
LIQ_CONSTANT int32_t GRID_B_REENTER_IDX[kMaxGridB];
LIQ_CONSTANT double GRID_RECOVERY_FRAC[kMaxGridB];

ReentryTables BuildReentryTables(const Parms& parms)
{
    const int nb = parms.gridsize_b;
    ReentryTables t;
    t.index.resize(static_cast<size_t>(nb));
    t.fraction.resize(static_cast<size_t>(nb));
    const double keep = 1.0 - parms.debt_writedown_reentry;
    for (int i = 0; i < nb; ++i) {
        const double b = parms.grid_b[static_cast<size_t>(i)];
        // Debt level 0 takes no quotient; elsewhere the cap bounds the debt
        // carried into re-entry by recovery_bmax.
        const double fraction = i == 0 ? keep : std::fmin(keep, parms.recovery_bmax / b);
        // With a write-down of 0.5 and recovery_bmax = 0.3, debt 0.4 keeps the fraction 0.5 and
        // aims at 0.2, while debt 1.0 is capped at 0.3 and aims at 0.3.
        const double target = fraction * b;
        int best = 0;
        double best_distance = std::fabs(parms.grid_b[0] - target);
        for (int j = 1; j < nb; ++j) {
            const double distance = std::fabs(parms.grid_b[static_cast<size_t>(j)] - target);
            // The strict comparison keeps the lower index on a tie: on a grid 0, 1, 2 a target of
            // 0.5 stays at index 0.
            if (distance < best_distance) {
                best_distance = distance;
                best = j;
            }
        }
        t.fraction[static_cast<size_t>(i)] = fraction;
        t.index[static_cast<size_t>(i)] = best;
    }
    return t;
}

std::unique_lock<std::mutex> LockConstantBlock()
{
    static std::mutex block;
    return std::unique_lock<std::mutex>(block);
}

int UploadConstants(const Parms& parms)
{
    const double one_minus_rra = 1.0 - parms.rra;
    // Needs an rra other than 1, where the quotient would be infinite; rra = 2 gives -1 for both
    // values.
    const double u_scaling = 1.0 / one_minus_rra;
    // The meeting probability times one minus the bargaining power: 0.8 and 0.25 give 0.6.
    const double prob_lh_nd = (1.0 - parms.bargain_power_mkt_maker_ND) * parms.prob_meet_mkt_maker_ND;
    const double prob_lh_d = (1.0 - parms.bargain_power_mkt_maker_D) * parms.prob_meet_mkt_maker_D;
    const ReentryTables reentry = BuildReentryTables(parms);
    const size_t ny = static_cast<size_t>(parms.gridsize_tfp);
    const size_t nb = static_cast<size_t>(parms.gridsize_b);

    // Collecting with |= runs each copy even after one has failed, and the result is reduced to 0
    // or 1 at the end.
    int failed = 0;
    failed |= device::upload_constant(BETA, &parms.beta, sizeof(double), "BETA");
    failed |= device::upload_constant(ONE_MINUS_RRA, &one_minus_rra, sizeof(double), "ONE_MINUS_RRA");
    failed |= device::upload_constant(U_SCALING, &u_scaling, sizeof(double), "U_SCALING");
    failed |= device::upload_constant(C_LB, &parms.clb, sizeof(double), "C_LB");
    failed |= device::upload_constant(MSD_MLB, &parms.msd_mlb, sizeof(double), "MSD_MLB");
    failed |= device::upload_constant(MSD_MUB, &parms.msd_mub, sizeof(double), "MSD_MUB");
    failed |= device::upload_constant(MSD_MMEAN, &parms.msd_mmean, sizeof(double), "MSD_MMEAN");
    failed |= device::upload_constant(MSD_MSTD, &parms.msd_mstd, sizeof(double), "MSD_MSTD");
    failed |= device::upload_constant(MSD_MMASS, &parms.msd_mmass, sizeof(double), "MSD_MMASS");
    failed |= device::upload_constant(ERRTOL_BISECT, &parms.errtol_bisect, sizeof(double), "ERRTOL_BISECT");
    failed |= device::upload_constant(MAXITERS_BISECT, &parms.maxiters_bisect, sizeof(int32_t), "MAXITERS_BISECT");
    failed |= device::upload_constant(R, &parms.r, sizeof(double), "R");
    failed |= device::upload_constant(HOLDING_COST, &parms.holding_cost, sizeof(double), "HOLDING_COST");
    failed |= device::upload_constant(PROB_HL, &parms.prob_liqshock, sizeof(double), "PROB_HL");
    failed |= device::upload_constant(PROB_LH_ND, &prob_lh_nd, sizeof(double), "PROB_LH_ND");
    failed |= device::upload_constant(PROB_LH_D, &prob_lh_d, sizeof(double), "PROB_LH_D");
    failed |= device::upload_constant(REENTERPROB, &parms.reenterprob, sizeof(double), "REENTERPROB");
    failed |= device::upload_constant(DEBT_Z, &parms.debt_z, sizeof(double), "DEBT_Z");
    failed |= device::upload_constant(DEBT_M, &parms.debt_m, sizeof(double), "DEBT_M");
    failed |= device::upload_constant(MAX_DEF_PROB, &parms.max_def_prob, sizeof(double), "MAX_DEF_PROB");
    failed |= device::upload_constant(GRIDSIZE_Y, &parms.gridsize_tfp, sizeof(int32_t), "GRIDSIZE_Y");
    failed |= device::upload_constant(GRIDSIZE_MPR, &parms.gridsize_mpr, sizeof(int32_t), "GRIDSIZE_MPR");
    failed |= device::upload_constant(GRIDSIZE_B, &parms.gridsize_b, sizeof(int32_t), "GRIDSIZE_B");
    // Table sizes are the bytes in use, 8 per double and 4 per int32_t index, so they must change
    // with the element types.
    failed |= device::upload_constant(GRID_Y_ND, parms.grid_y_nd.data(), 8 * ny, "GRID_Y_ND");
    failed |= device::upload_constant(GRID_U_YD, parms.grid_u_yd.data(), 8 * ny, "GRID_U_YD");
    failed |= device::upload_constant(GRID_B, parms.grid_b.data(), 8 * nb, "GRID_B");
    failed |= device::upload_constant(GRID_B_REENTER_IDX, reentry.index.data(), 4 * nb, "GRID_B_REENTER_IDX");
    failed |= device::upload_constant(GRID_RECOVERY_FRAC, reentry.fraction.data(), 8 * nb, "GRID_RECOVERY_FRAC");
    // Comes before the return because host values such as u_scaling and reentry end with this
    // function; a failure reported here fails the upload too.
    failed |= device::synchronize("the constant upload");
    return failed ? 1 : 0;
}

int OpenDevice(const Parms& parms, int useDevice, std::unique_lock<std::mutex>& lock)
{
    const int count = device::count();
    // Refused before the lock is taken, so a wrong number does not wait for a running solve; with
    // no devices every number is refused.
    if (useDevice < 0 || useDevice >= count) {
        console::print("Error: program requested device %d; only %d device(s) are available.\n", useDevice, count);
        return 1;
    }
    // The lock passed in must not already own the block: the mutex is not recursive, and the new
    // lock is acquired before the old one is released.
    lock = LockConstantBlock();
    return device::select(useDevice) || UploadConstants(parms);
}
