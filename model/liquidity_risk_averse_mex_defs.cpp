// The parameter record: reading it from the caller's structure, building its
// grids and transitions, and its plausibility checks and report.
#include "model/liquidity_risk_averse_mex_defs.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>

#include "model/normaldist_mex.h"
#include "model/shared_formulas.h"
#include "model/tauchen3_mex.h"
#include "platform/console.h"

LIQ_DEFINE_PARAMETER_TABLE(Parms, LIQ_PARMS_KEYS)

namespace {

// Grid sizes are refused as soon as they are read, before they size anything:
// the arrays they size must fit the int32 range (the solver counts its
// nb*ny*nmpr states in an int32), and either the solver's limits or the
// inspection modules' memory bound. Sizes not read yet count as 1.
int32_t check_sizes(const Parms& p, const char* key, GridLimits limits)
{
    // Widened to 64 bits before any product is formed, since a size of 65536 squared would already
    // overflow an int32.
    const int64_t ny = std::max(p.gridsize_tfp, 1);
    const int64_t nmpr = std::max(p.gridsize_mpr, 1);
    const int64_t nb = std::max(p.gridsize_b, 1);
    const std::string k = key;
    int32_t limit = 0;
    int32_t n = 0;
    if (k == "gridsize_tfp") {
        if (CheckArrayLength(key, ny * ny, "gridsize_tfp*gridsize_tfp")) return 1;
        limit = kMaxGridTfp;
        n = p.gridsize_tfp;
    } else if (k == "gridsize_mpr") {
        // The square is tested first: once nmpr and ny each have squares within int32, the triple
        // product below cannot overflow int64.
        if (CheckArrayLength(key, nmpr * nmpr, "gridsize_mpr*gridsize_mpr") ||
            CheckArrayLength(key, ny * nmpr * ny, "gridsize_tfp*gridsize_mpr*gridsize_tfp"))
            return 1;
        limit = kMaxGridMpr;
        n = p.gridsize_mpr;
    } else {
        // gridsize_b comes after the other two sizes in the key table, so ny and nmpr hold their
        // real values here and this is the full state count.
        if (CheckArrayLength(key, nb * ny * nmpr, "gridsize_b*gridsize_tfp*gridsize_mpr")) return 1;
        limit = kMaxGridB;
        n = p.gridsize_b;
    }

    // The limit itself is admitted: 256 TFP points pass, 257 are refused. A solver read returns
    // here and never reaches the memory bound below.
    if (limits == GridLimits::Solver) {
        if (n <= limit) return 0;
        console::print("Unable to read parameter %s: at most %d grid points are allowed.\n", key, limit);
        return 1;
    }
    // The record's arrays: the debt and mpr grids, four TFP grids (one a
    // temporary) and the three transition matrices.
    return CheckInspectionMemory(key, nb + nmpr + 4 * ny + ny * ny + nmpr * nmpr + ny * nmpr * ny);
}

// Needs sizes that check_sizes has passed. Debt points come straight from bmax, while the TFP and
// mpr grids and their transitions come from one Tauchen call, after which the default tables are
// computed point by point from the TFP grid.
int32_t build_grids(Parms& p)
{
    const size_t ny = static_cast<size_t>(p.gridsize_tfp);
    const size_t nmpr = static_cast<size_t>(p.gridsize_mpr);

    FillDebtGrid(p.grid_b, p.bmax, p.gridsize_b);

    // Log TFP is only a temporary; the record keeps its exponential, and PrintParms takes the log
    // again to report the ends.
    std::vector<double> z(ny);
    p.grid_mpr.assign(nmpr, 0.0);
    p.P_y.assign(ny * ny, 0.0);
    p.P_mpr.assign(nmpr * nmpr, 0.0);
    p.Q_y_mpr_ynext.assign(nmpr * ny * ny, 0.0);
    // Only raw pointers are passed, so every array must already have its full size.
    if (tauchen2d_correlated(z.data(), p.grid_mpr.data(), p.P_y.data(), p.P_mpr.data(), p.Q_y_mpr_ynext.data(),
                             p.rho_tfp, p.sigma_tfp, p.mean_mpr, p.rho_mpr, p.sigma_mpr, p.corr_sdf_tfp_shock,
                             p.gridsize_tfp, p.gridsize_mpr, p.width_std_tfp, p.width_std_mpr)) {
        console::print("Error running tauchen2d_correlated.\n");
        return 1;
    }

    p.grid_y_nd.assign(ny, 0.0);
    p.grid_y_d.assign(ny, 0.0);
    p.grid_u_yd.assign(ny, 0.0);
    for (size_t i = 0; i < ny; ++i) {
        const double y = std::exp(z[i]);
        p.grid_y_nd[i] = y;
        // The cost is d_yy*y^2 + d_y*y. With d_y = -0.5 and d_yy = 0.6, y = 1.2 costs 0.264 and
        // leaves 0.936, while y = 0.8 gives -0.016, which counts as no cost and leaves 0.8.
        p.grid_y_d[i] = OutputInDefault(y, y * p.d_yy * y + y * p.d_y);
        p.grid_u_yd[i] = UtilityOfOutput(p.grid_y_d[i], p.clb, p.rra);
    }
    return 0;
}

}  // namespace

double MShockMass(double mlb, double mub, double mmean, double mstd)
{
    // normcdf has mean zero, so the mean is subtracted from each bound. A lower bound of -Inf
    // contributes 0, leaving the upper term alone; bounds two standard deviations either side of
    // the mean give about 0.954.
    return normcdf(mub - mmean, mstd) - normcdf(mlb - mmean, mstd);
}

void FillDebtGrid(std::vector<double>& grid_b, double bmax, int32_t nb)
{
    // nb points span nb - 1 steps, so nb must be at least 2. For bmax = 2 and nb = 5 the step is
    // 0.5 and the grid runs 0, 0.5, 1, 1.5, 2.
    const double step = bmax / (nb - 1);
    grid_b.assign(static_cast<size_t>(nb), 0.0);
    for (size_t i = 0; i < grid_b.size(); ++i) grid_b[i] = static_cast<double>(i) * step;
}

double OutputInDefault(double y, double cost)
{
    // The cost is held between 0 and y, so default never raises output and never makes it
    // negative.
    return y - std::fmin(y, std::fmax(0.0, cost));
}

double ConsumptionInDefault(double y_d, double clb) { return std::fmax(clb, y_d); }

double UtilityOfOutput(double y_d, double clb, double rra)
{
    // The floor clb keeps the base positive when default takes all output; with rra above 1 a zero
    // base would give an infinite result. For rra = 2 and consumption 0.5 the utility is -2. An
    // rra of 1 makes the divisor zero, which CheckParms tests for.
    return std::pow(ConsumptionInDefault(y_d, clb), 1 - rra) / (1 - rra);
}

int32_t ReadParms(Parms& parms, const ParmView& view, GridLimits limits)
{
    try {
        // Binds `limits` so that the size check has the two-argument form ReadTable calls.
        auto sizes = [limits](const Parms& p, const char* key) { return check_sizes(p, key, limits); };
        if (ReadTable(parms, ParameterTable<Parms>(), view, sizes)) return 1;
        // Needs the four msd keys, so it follows the table read.
        parms.msd_mmass = MShockMass(parms.msd_mlb, parms.msd_mub, parms.msd_mmean, parms.msd_mstd);
        return build_grids(parms);
    } catch (const std::bad_alloc&) {
        console::print("Unable to allocate memory for the parameter arrays.\n");
        return 1;
    }
}

// Runs every test even after one has failed, so a single call reports all the problems. It only
// reads the record, whose grids ReadParms has built by then.
int32_t CheckParms(const Parms& p, bool verdict_when_satisfied)
{
    const std::vector<KeySpec<Parms>>& table = ParameterTable<Parms>();
    bool failed = WarnNonFinite(p, table);
    auto warn = [&failed](bool condition, const char* text) {
        if (condition) {
            console::print("%s", text);
            failed = true;
        }
    };
    // The tests with warnings of their own, in their order. The range of every
    // key they do not name is tested after them, from the table.
    RangeTests<Parms> tests{p, table};
    // Takes `tests` by reference because the keys named in these calls are remembered there for
    // WarnUnnamedRanges.
    auto outside = [&tests](auto... members) { return OutsideRange(tests, members...); };

    // 1 lies inside the table's range Above(0), so it needs a test of its own.
    warn(outside(&Parms::rra) || p.rra == 1, "warning: rra<=0 or rra==1.\n");
    warn(outside(&Parms::beta), "warning: beta<0 || beta>=1.\n");
    warn(outside(&Parms::clb), "warning: clb<=0.\n");
    // These three tests compare keys with each other, which a range in the table cannot express.
    // Comparisons with NaN are false, so a NaN bound is reported by WarnNonFinite alone.
    warn(p.msd_mlb >= p.msd_mub, "warning: msd_mlb >= msd_mub.\n");
    warn(p.msd_mDval < p.msd_mlb || p.msd_mDval > p.msd_mub, "warning: msd_mDval < msd_mlb || msd_mDval > msd_mub.\n");
    warn(p.msd_mmean < p.msd_mlb || p.msd_mmean > p.msd_mub, "warning: msd_mmean < msd_mlb || msd_mmean > msd_mub.\n");
    warn(outside(&Parms::msd_mstd), "warning: msd_mstd <= 0.\n");
    warn(outside(&Parms::errtol_bisect), "warning: errtol_bisect <= 0.\n");
    warn(outside(&Parms::maxiters_bisect), "warning: maxiters_bisect <= 0.\n");
    warn(outside(&Parms::r), "warning: r < 0.\n");
    warn(outside(&Parms::holding_cost), "warning: holding_cost < 0.\n");
    warn(outside(&Parms::prob_liqshock, &Parms::prob_meet_mkt_maker_ND, &Parms::prob_meet_mkt_maker_D,
                 &Parms::bargain_power_mkt_maker_ND, &Parms::bargain_power_mkt_maker_D),
         "warning: probabilities from liquidity transitions not valid.\n");
    warn(outside(&Parms::reenterprob), "warning: reenterprob not valid.\n");
    warn(outside(&Parms::debt_z, &Parms::debt_m, &Parms::debt_writedown_reentry, &Parms::max_def_prob,
                 &Parms::recovery_bmax),
         "warning: invalid debt parameters.\n");
    // The two ends of the range have separate warnings: a gridsize_tfp of 1 triggers this one and
    // 257 the next. A gridsize_mpr of 1 is admitted.
    warn(BelowRange(tests, &Parms::gridsize_tfp, &Parms::gridsize_b, &Parms::gridsize_mpr),
         "warning: too few grid points.\n");
    warn(AboveRange(tests, &Parms::gridsize_tfp, &Parms::gridsize_b, &Parms::gridsize_mpr),
         "warning: grid size exceeds maximum allowed\n");
    warn(outside(&Parms::bmax, &Parms::width_std_tfp, &Parms::width_std_mpr), "warning: check grid width.\n");
    warn(outside(&Parms::rho_tfp, &Parms::sigma_tfp), "warning: invalid tfp dynamics.\n");
    warn(outside(&Parms::rho_mpr, &Parms::sigma_mpr, &Parms::corr_sdf_tfp_shock), "warning: invalid tfp dynamics.\n");
    // One warning however many regimes have a bad weight.
    warn(outside(&Parms::UpdateWeightOldV, &Parms::UpdateWeightOldQ, &Parms::UpdateWeightOldDefProb),
         "warning: invalid update weights detected.\n");
    // Must come after all the named tests. The call stands left of `||` so that it still runs, and
    // prints its warnings, when `failed` is already true.
    failed = WarnUnnamedRanges(tests) || failed;

    if (failed)
        console::print("Parameters do not satisfy checks.\n");
    else if (verdict_when_satisfied)
        console::print("Parameters satisfy checks.\n");
    return failed ? 1 : 0;
}

bool MeetsTolerances(const Parms& p, double err_qH_ND, double err_qL_ND, double err_qH_D, double err_qL_D,
                     double err_defprob, double err_CVD, double err_CVND)
{
    // Negated so that NaN fails: `e > p.errtolQ` would be false for NaN and let it through. A
    // change equal to the tolerance passes.
    for (double e : {err_qH_ND, err_qL_ND, err_qH_D, err_qL_D, err_defprob})
        if (!(e <= p.errtolQ)) return false;
    return err_CVD <= p.errtolV && err_CVND <= p.errtolV;
}

void PrintParms(const Parms& p)
{
    // The derived lines carry report positions the key table leaves free, such as 9 between
    // msd_mstd and errtol_bisect. The grids must have been built, since front() and back() need
    // non-empty arrays.
    PrintTable(p, ParameterTable<Parms>(), "Parameters: \n",
               {{9, "msd_mmass", p.msd_mmass},
                {31, "zmin", std::log(p.grid_y_nd.front())},
                {32, "zmax", std::log(p.grid_y_nd.back())},
                {33, "xmin", p.grid_mpr.front()},
                {34, "xmax", p.grid_mpr.back()}});
}
