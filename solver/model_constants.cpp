/*
 * Turns a checked parameter record into the constant block that the kernels read, in a fixed
 * order: the host copies and derives members, a small kernel on the selected device supplies the
 * two shock masses, and the completed block is then uploaded. The steps that can fail return
 * nonzero at the first failure, so later steps do not run on incomplete constants.
 */
#include "solver/model_constants.h"

#include <algorithm>

#include "model/reentry_tables.h"
#include "platform/console.h"
#include "platform/device_launch.h"
#include "platform/device_runtime.h"
#include "platform/hostdev.h"

LIQ_CONSTANT_BLOCK_STORAGE(ModelConstants, ModelConstantsRef);

void FillModelConstants(const Parms& parms, ModelConstants& mc)
{
    // Clears the table entries beyond this solve's grids, which the copies below leave alone, and
    // any values from an earlier fill.
    mc = ModelConstants{};
    mc.BETA = parms.beta;
    mc.ONE_MINUS_RRA = 1.0 - parms.rra;
    // An rra of 2 gives -1 for both members. The record must not hold an rra of 1, where this
    // divides by zero.
    mc.U_SCALING = 1.0 / mc.ONE_MINUS_RRA;
    mc.C_LB = parms.clb;
    mc.MSD_MLB = parms.msd_mlb;
    mc.MSD_MUB = parms.msd_mub;
    mc.MSD_MMEAN = parms.msd_mmean;
    mc.MSD_MSTD = parms.msd_mstd;
    mc.MSD_MMASS = parms.msd_mmass;
    mc.ERRTOL_BISECT = parms.errtol_bisect;
    mc.MAXITERS_BISECT = parms.maxiters_bisect;
    mc.R = parms.r;
    mc.HOLDING_COST = parms.holding_cost;
    mc.PROB_HL = parms.prob_liqshock;
    // A bargaining power of 0.25 and a meeting probability of 0.8 give 0.75 * 0.8 = 0.6.
    mc.PROB_LH_ND = (1.0 - parms.bargain_power_mkt_maker_ND) * parms.prob_meet_mkt_maker_ND;
    mc.PROB_LH_D = (1.0 - parms.bargain_power_mkt_maker_D) * parms.prob_meet_mkt_maker_D;
    mc.REENTERPROB = parms.reenterprob;
    mc.DEBT_Z = parms.debt_z;
    mc.DEBT_M = parms.debt_m;
    mc.MAX_DEF_PROB = parms.max_def_prob;
    mc.GRIDSIZE_Y = parms.gridsize_tfp;
    mc.GRIDSIZE_MPR = parms.gridsize_mpr;
    mc.GRIDSIZE_B = parms.gridsize_b;
    std::copy_n(parms.grid_y_nd.begin(), parms.gridsize_tfp, mc.GRID_Y_ND);
    std::copy_n(parms.grid_u_yd.begin(), parms.gridsize_tfp, mc.GRID_U_YD);
    std::copy_n(parms.grid_b.begin(), parms.gridsize_b, mc.GRID_B);
    const ReentryTables reentry = BuildReentryTables(parms);
    std::copy_n(reentry.index.begin(), parms.gridsize_b, mc.GRID_B_REENTER_IDX);
    std::copy_n(reentry.fraction.begin(), parms.gridsize_b, mc.GRID_RECOVERY_FRAC);
}

namespace {

// MSD_PHI_MLB and MSD_PHI_MUB of `mc`, by a kernel on the current device.
int FillSupportMasses(ModelConstants& mc)
{
    device::Array<double> masses;
    if (masses.allocate(2, "the masses below the shock support's ends")) return 1;
    double* out = masses.get();
    // Copied to locals so that the lambda captures plain values rather than the host reference mc.
    const double mlb = mc.MSD_MLB, mub = mc.MSD_MUB, mean = mc.MSD_MMEAN, stdev = mc.MSD_MSTD;
    double host[2];
    if (device::launch("support masses", 1,
                       [=] LIQ_LAMBDA(int) {
                           out[0] = shock_mass_below(mlb, mean, stdev);
                           out[1] = shock_mass_below(mub, mean, stdev);
                       }) ||
        device::synchronize("support masses") ||
        device::copy_to_host(host, out, sizeof host, "the masses below the shock support's ends"))
        return 1;
    mc.MSD_PHI_MLB = host[0];
    mc.MSD_PHI_MUB = host[1];
    return 0;
}

}  // namespace

int UploadConstants(const Parms& parms, int ordinal, SolveConstants& constants)
{
    FillModelConstants(parms, constants.values);
    if (FillSupportMasses(constants.values)) return 1;
    // Taken before the upload and stored in constants, so the lock outlives this call. The masses
    // are filled earlier because the uploaded block must include them.
    constants.device_lock = device::lock_constant_memory(ordinal);
    return ModelConstantsRef::upload(constants.values) || device::synchronize("the constant upload");
}

int OpenDevice(const Parms& parms, int useDevice, SolveConstants& constants)
{
    const int count = device::count();
    if (useDevice < 0 || useDevice >= count) {
        console::print("Error: program requested device %d; only %d device(s) are available.\n", useDevice, count);
        return 1;
    }
    return device::select(useDevice) || UploadConstants(parms, useDevice, constants);
}
