// The parameter record: reading it from a MATLAB structure, building its grids
// and transitions, and its plausibility checks and report.
#include "model/liquidity_risk_averse_mex_defs.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

#include "model/normaldist_mex.h"
#include "model/parms_common.h"
#include "model/tauchen3_mex.h"

namespace {

int32_t unable(const char* key)
{
    mexPrintf("Unable to read parameter %s\n", key);
    return 1;
}

// The value of `key` in element 1 of `s`, or null when there is none the
// reader can use. Only the data of a real, full double array is laid out as
// the reader copies it; anything else would be misread.
const mxArray* parm_value(const mxArray* s, const char* key)
{
    // Element 1 must exist before it is asked for: not every host checks the
    // element index.
    if (mxGetNumberOfElements(s) == 0 || mxGetFieldNumber(s, key) < 0) return nullptr;
    const mxArray* v = mxGetField(s, 0, key);
    if (!v || !mxIsDouble(v) || mxIsComplex(v) || mxIsSparse(v)) return nullptr;
    return v;
}

// Sizes `dest` only once the structure is known to hold `count` elements.
int32_t read_array(std::vector<double>& dest, const mxArray* s, int32_t count, const char* key)
{
    const mxArray* v = parm_value(s, key);
    if (!v || mxGetNumberOfElements(v) != static_cast<size_t>(count)) return unable(key);
    dest.assign(static_cast<size_t>(count), 0.0);
    return ReadParmArray(dest.data(), s, count, key) ? unable(key) : 0;
}

// Grid sizes are refused as soon as they are read: they size the record's
// arrays, and the solver counts its nb*ny*nmpr states in an int32.
int32_t read_grid_sizes(Parms& p, const mxArray* s)
{
    if (ReadParmScalar(p.gridsize_tfp, s, "gridsize_tfp") || CheckGridSize("gridsize_tfp", p.gridsize_tfp) ||
        CheckArrayLength("gridsize_tfp", int64_t{p.gridsize_tfp} * p.gridsize_tfp, "gridsize_tfp*gridsize_tfp"))
        return 1;
    const int64_t ny = p.gridsize_tfp;
    if (ReadParmScalar(p.gridsize_mpr, s, "gridsize_mpr") || CheckGridSize("gridsize_mpr", p.gridsize_mpr) ||
        CheckArrayLength("gridsize_mpr", int64_t{p.gridsize_mpr} * p.gridsize_mpr, "gridsize_mpr*gridsize_mpr") ||
        CheckArrayLength("gridsize_mpr", ny * p.gridsize_mpr * ny, "gridsize_tfp*gridsize_mpr*gridsize_tfp"))
        return 1;
    return ReadParmScalar(p.gridsize_b, s, "gridsize_b") || CheckGridSize("gridsize_b", p.gridsize_b) ||
           CheckArrayLength("gridsize_b", p.gridsize_b * ny * p.gridsize_mpr, "gridsize_b*gridsize_tfp*gridsize_mpr");
}

int32_t read_keys(Parms& p, const mxArray* s)
{
    if (ReadParmScalar(p.rra, s, "rra") || ReadParmScalar(p.beta, s, "beta") || ReadParmScalar(p.clb, s, "clb") ||
        ReadParmScalar(p.msd_mDval, s, "msd_mDval") || ReadParmScalar(p.msd_mlb, s, "msd_mlb") ||
        ReadParmScalar(p.msd_mub, s, "msd_mub") || ReadParmScalar(p.msd_mmean, s, "msd_mmean") ||
        ReadParmScalar(p.msd_mstd, s, "msd_mstd"))
        return 1;
    p.msd_mmass = MShockMass(p.msd_mlb, p.msd_mub, p.msd_mmean, p.msd_mstd);

    if (ReadParmScalar(p.max_def_prob, s, "max_def_prob") || ReadParmScalar(p.d_y, s, "d_y") ||
        ReadParmScalar(p.d_yy, s, "d_yy") ||

        ReadParmScalar(p.errtol_bisect, s, "errtol_bisect") ||
        ReadParmScalar(p.maxiters_bisect, s, "maxiters_bisect") || ReadParmScalar(p.r, s, "r") ||
        ReadParmScalar(p.holding_cost, s, "holding_cost") || ReadParmScalar(p.prob_liqshock, s, "prob_liqshock") ||
        ReadParmScalar(p.prob_meet_mkt_maker_ND, s, "prob_meet_mkt_maker_ND") ||
        ReadParmScalar(p.prob_meet_mkt_maker_D, s, "prob_meet_mkt_maker_D") ||
        ReadParmScalar(p.bargain_power_mkt_maker_ND, s, "bargain_power_mkt_maker_ND") ||
        ReadParmScalar(p.bargain_power_mkt_maker_D, s, "bargain_power_mkt_maker_D") ||
        ReadParmScalar(p.reenterprob, s, "reenterprob") || ReadParmScalar(p.debt_z, s, "debt_z") ||
        ReadParmScalar(p.debt_m, s, "debt_m") || ReadParmScalar(p.debt_writedown_reentry, s, "debt_writedown_reentry") ||
        ReadParmScalar(p.recovery_bmax, s, "recovery_bmax") ||

        ReadParmScalar(p.width_std_tfp, s, "width_std_tfp") || ReadParmScalar(p.width_std_mpr, s, "width_std_mpr") ||
        ReadParmScalar(p.conv_chk_width_std_tfp, s, "conv_chk_width_std_tfp") ||
        ReadParmScalar(p.conv_chk_width_std_mpr, s, "conv_chk_width_std_mpr") ||
        ReadParmScalar(p.conv_chk_b_ub, s, "conv_chk_b_ub") || read_grid_sizes(p, s) ||
        ReadParmScalar(p.bmax, s, "bmax") || ReadParmScalar(p.rho_tfp, s, "rho_tfp") ||
        ReadParmScalar(p.sigma_tfp, s, "sigma_tfp") ||

        ReadParmScalar(p.mean_mpr, s, "mean_mpr") || ReadParmScalar(p.rho_mpr, s, "rho_mpr") ||
        ReadParmScalar(p.sigma_mpr, s, "sigma_mpr") || ReadParmScalar(p.corr_sdf_tfp_shock, s, "corr_sdf_tfp_shock") ||
        ReadParmScalar(p.maxiters, s, "maxiters") || ReadParmScalar(p.errtolV, s, "errtolV") ||
        ReadParmScalar(p.errtolQ, s, "errtolQ") || ReadParmScalar(p.NumUpdateRegimes, s, "NumUpdateRegimes"))
        return 1;

    return ReadUpdateSchedule(s, p.NumUpdateRegimes, p.UpdateRegimeIter, p.UpdateWeightOldV, p.UpdateWeightOldQ,
                              p.UpdateWeightOldDefProb);
}

int32_t build_grids(Parms& p)
{
    const size_t ny = static_cast<size_t>(p.gridsize_tfp);
    const size_t nmpr = static_cast<size_t>(p.gridsize_mpr);

    FillDebtGrid(p.grid_b, p.bmax, p.gridsize_b);

    std::vector<double> z(ny);
    p.grid_mpr.assign(nmpr, 0.0);
    p.P_y.assign(ny * ny, 0.0);
    p.P_mpr.assign(nmpr * nmpr, 0.0);
    p.Q_y_mpr_ynext.assign(nmpr * ny * ny, 0.0);
    if (tauchen2d_correlated(z.data(), p.grid_mpr.data(), p.P_y.data(), p.P_mpr.data(), p.Q_y_mpr_ynext.data(),
                             p.rho_tfp, p.sigma_tfp, p.mean_mpr, p.rho_mpr, p.sigma_mpr, p.corr_sdf_tfp_shock,
                             p.gridsize_tfp, p.gridsize_mpr, p.width_std_tfp, p.width_std_mpr)) {
        mexPrintf("Error running tauchen2d_correlated.\n");
        return 1;
    }

    p.grid_y_nd.assign(ny, 0.0);
    p.grid_y_d.assign(ny, 0.0);
    p.grid_u_yd.assign(ny, 0.0);
    for (size_t i = 0; i < ny; ++i) {
        const double y = std::exp(z[i]);
        p.grid_y_nd[i] = y;
        p.grid_y_d[i] = OutputInDefault(y, y * p.d_yy * y + y * p.d_y);
        p.grid_u_yd[i] = UtilityOfOutput(p.grid_y_d[i], p.clb, p.rra);
    }
    return 0;
}

}  // namespace

bool TruncateToInt32(double x, int32_t& out)
{
    const double t = std::trunc(x);
    if (!(t >= -2147483648.0 && t <= 2147483647.0)) return false;
    out = static_cast<int32_t>(t);
    return true;
}

int32_t ReadParmScalar(double& dest, const mxArray* s, const char* key)
{
    const mxArray* v = parm_value(s, key);
    if (!v || mxGetNumberOfElements(v) == 0) return unable(key);
    dest = mxGetPr(v)[0];
    return 0;
}

int32_t ReadParmScalar(int32_t& dest, const mxArray* s, const char* key)
{
    double x = 0;
    if (ReadParmScalar(x, s, key)) return 1;
    return TruncateToInt32(x, dest) ? 0 : unable(key);
}

int32_t CheckGridSize(const char* key, int32_t n)
{
    if (n >= 1) return 0;
    mexPrintf("Unable to read parameter %s: the grid size must be at least 1.\n", key);
    return 1;
}

int32_t CheckArrayLength(const char* key, int64_t length, const char* product)
{
    if (length <= 2147483647) return 0;
    mexPrintf("Unable to read parameter %s: %s is larger than 2147483647.\n", key, product);
    return 1;
}

int32_t ReadParmArray(double* dest, const mxArray* s, int32_t count, const char* key)
{
    const mxArray* v = parm_value(s, key);
    if (!v || count < 0 || mxGetNumberOfElements(v) != static_cast<size_t>(count)) return 1;
    // An empty value may have no data pointer at all.
    if (count > 0) std::memcpy(dest, mxGetPr(v), static_cast<size_t>(count) * sizeof(double));
    return 0;
}

int32_t ReadUpdateSchedule(const mxArray* s, int32_t R, std::vector<int32_t>& iter, std::vector<double>& weight_V,
                           std::vector<double>& weight_Q, std::vector<double>& weight_DefProb)
{
    if (R < 1) {
        mexPrintf("Unable to read parameter NumUpdateRegimes: the number of update regimes must be at least 1.\n");
        return 1;
    }
    std::vector<double> switch_at;
    if (read_array(switch_at, s, R - 1, "UpdateRegimeIter")) return 1;
    iter.assign(switch_at.size(), 0);
    for (size_t i = 0; i < switch_at.size(); ++i)
        if (!TruncateToInt32(switch_at[i], iter[i])) return unable("UpdateRegimeIter");

    return read_array(weight_V, s, R, "UpdateWeightOldV") || read_array(weight_Q, s, R, "UpdateWeightOldQ") ||
           read_array(weight_DefProb, s, R, "UpdateWeightOldDefProb");
}

void PrintUpdateSchedule(const std::vector<int32_t>& iter, const std::vector<double>& weight_V,
                         const std::vector<double>& weight_Q, const std::vector<double>& weight_DefProb)
{
    for (size_t i = 0; i < iter.size(); ++i) mexPrintf("UpdateRegimeIter[%d]: %d\n", static_cast<int>(i), iter[i]);
    for (size_t i = 0; i < weight_V.size(); ++i) {
        const int k = static_cast<int>(i);
        mexPrintf("UpdateWeightOldV[%d]: %g\n", k, weight_V[i]);
        mexPrintf("UpdateWeightOldQ[%d]: %g\n", k, weight_Q[i]);
        mexPrintf("UpdateWeightOldDefProb[%d]: %g\n", k, weight_DefProb[i]);
    }
}

double MShockMass(double mlb, double mub, double mmean, double mstd)
{
    return normcdf(mub - mmean, mstd) - normcdf(mlb - mmean, mstd);
}

void FillDebtGrid(std::vector<double>& grid_b, double bmax, int32_t nb)
{
    const double step = bmax / (nb - 1);
    grid_b.assign(static_cast<size_t>(nb), 0.0);
    for (size_t i = 0; i < grid_b.size(); ++i) grid_b[i] = static_cast<double>(i) * step;
}

double OutputInDefault(double y, double cost)
{
    return y - std::fmin(y, std::fmax(0.0, cost));
}

double UtilityOfOutput(double y_d, double clb, double rra)
{
    return std::pow(std::fmax(clb, y_d), 1 - rra) / (1 - rra);
}

int32_t ReadParms(Parms& parms, const mxArray* s)
{
    try {
        if (read_keys(parms, s)) return 1;
        return build_grids(parms);
    } catch (const std::bad_alloc&) {
        mexPrintf("Unable to allocate memory for the parameter arrays.\n");
        return 1;
    }
}

int32_t CheckParms(const Parms& p)
{
    bool failed = false;
    auto warn = [&failed](bool condition, const char* text) {
        if (condition) {
            mexPrintf("%s", text);
            failed = true;
        }
    };
    auto outside_unit = [](double v) { return v < 0 || v > 1; };

    warn(p.rra <= 0 || p.rra == 1, "warning: rra<=0 or rra==1.\n");
    warn(p.beta < 0 || p.beta >= 1, "warning: beta<0 || beta>=1.\n");
    warn(p.clb <= 0, "warning: clb<=0.\n");
    warn(p.msd_mlb >= p.msd_mub, "warning: msd_mlb >= msd_mub.\n");
    warn(p.msd_mDval < p.msd_mlb || p.msd_mDval > p.msd_mub, "warning: msd_mDval < msd_mlb || msd_mDval > msd_mub.\n");
    warn(p.msd_mmean < p.msd_mlb || p.msd_mmean > p.msd_mub, "warning: msd_mmean < msd_mlb || msd_mmean > msd_mub.\n");
    warn(p.msd_mstd <= 0, "warning: msd_mstd <= 0.\n");
    warn(p.errtol_bisect <= 0, "warning: errtol_bisect <= 0.\n");
    warn(p.maxiters_bisect <= 0, "warning: maxiters_bisect <= 0.\n");
    warn(p.r < 0, "warning: r < 0.\n");
    warn(p.holding_cost < 0, "warning: holding_cost < 0.\n");
    warn(outside_unit(p.prob_liqshock) || outside_unit(p.prob_meet_mkt_maker_ND) ||
             outside_unit(p.prob_meet_mkt_maker_D) || outside_unit(p.bargain_power_mkt_maker_ND) ||
             outside_unit(p.bargain_power_mkt_maker_D),
         "warning: probabilities from liquidity transitions not valid.\n");
    warn(outside_unit(p.reenterprob), "warning: reenterprob not valid.\n");
    warn(p.debt_z < 0 || outside_unit(p.debt_m) || outside_unit(p.debt_writedown_reentry) ||
             outside_unit(p.max_def_prob) || p.recovery_bmax < 0,
         "warning: invalid debt parameters.\n");
    warn(p.gridsize_tfp < 2 || p.gridsize_b < 2 || p.gridsize_mpr < 1, "warning: too few grid points.\n");
    warn(p.gridsize_tfp > 256 || p.gridsize_b > 512 || p.gridsize_mpr > 32,
         "warning: grid size exceeds maximum allowed\n");
    warn(p.bmax <= 0 || p.width_std_tfp <= 0 || p.width_std_mpr < 0, "warning: check grid width.\n");
    warn(p.rho_tfp <= -1 || p.rho_tfp >= 1 || p.sigma_tfp <= 0, "warning: invalid tfp dynamics.\n");
    warn(p.rho_mpr <= -1 || p.rho_mpr >= 1 || p.sigma_mpr <= 0 || p.corr_sdf_tfp_shock <= -1 ||
             p.corr_sdf_tfp_shock >= 1,
         "warning: invalid tfp dynamics.\n");

    // The first bad regime ends the checks at once.
    for (int32_t i = 0; i < p.NumUpdateRegimes; ++i) {
        const size_t k = static_cast<size_t>(i);
        if (outside_unit(p.UpdateWeightOldV[k]) || outside_unit(p.UpdateWeightOldQ[k]) ||
            outside_unit(p.UpdateWeightOldDefProb[k])) {
            mexPrintf("warning: invalid update weights detected.\n");
            mexPrintf("Parameters do not satisfy checks.\n");
            return 1;
        }
    }
    mexPrintf(failed ? "Parameters do not satisfy checks.\n" : "Parameters satisfy checks.\n");
    return failed ? 1 : 0;
}

void PrintParms(const Parms& p)
{
    mexPrintf("Parameters: \n");
    mexPrintf("rra: %g\n", p.rra);
    mexPrintf("beta: %g\n", p.beta);
    mexPrintf("clb: %g\n", p.clb);
    mexPrintf("msd_mDval: %g\n", p.msd_mDval);
    mexPrintf("msd_mlb: %g\n", p.msd_mlb);
    mexPrintf("msd_mub: %g\n", p.msd_mub);
    mexPrintf("msd_mmean: %g\n", p.msd_mmean);
    mexPrintf("msd_mstd: %g\n", p.msd_mstd);
    mexPrintf("msd_mmass: %g\n", p.msd_mmass);
    mexPrintf("errtol_bisect: %g\n", p.errtol_bisect);
    mexPrintf("maxiters_bisect: %d\n", p.maxiters_bisect);
    mexPrintf("r: %g\n", p.r);
    mexPrintf("holding_cost: %g\n", p.holding_cost);
    mexPrintf("prob_liqshock: %g\n", p.prob_liqshock);
    mexPrintf("prob_meet_mkt_maker_ND: %g\n", p.prob_meet_mkt_maker_ND);
    mexPrintf("prob_meet_mkt_maker_D: %g\n", p.prob_meet_mkt_maker_D);
    mexPrintf("bargain_power_mkt_maker_ND: %g\n", p.bargain_power_mkt_maker_ND);
    mexPrintf("bargain_power_mkt_maker_D: %g\n", p.bargain_power_mkt_maker_D);
    mexPrintf("reenterprob: %g\n", p.reenterprob);
    mexPrintf("debt_z: %g\n", p.debt_z);
    mexPrintf("debt_m: %g\n", p.debt_m);
    mexPrintf("debt_writedown_reentry: %g\n", p.debt_writedown_reentry);
    mexPrintf("recovery_bmax: %g\n", p.recovery_bmax);
    mexPrintf("max_def_prob: %g\n", p.max_def_prob);
    mexPrintf("gridsize_tfp: %d\n", p.gridsize_tfp);
    mexPrintf("gridsize_mpr: %d\n", p.gridsize_mpr);
    mexPrintf("gridsize_b: %d\n", p.gridsize_b);
    mexPrintf("bmax: %g\n", p.bmax);
    mexPrintf("width_std_tfp: %g\n", p.width_std_tfp);
    mexPrintf("width_std_mpr: %g\n", p.width_std_mpr);
    mexPrintf("zmin: %g\n", std::log(p.grid_y_nd.front()));
    mexPrintf("zmax: %g\n", std::log(p.grid_y_nd.back()));
    mexPrintf("xmin: %g\n", p.grid_mpr.front());
    mexPrintf("xmax: %g\n", p.grid_mpr.back());
    mexPrintf("conv_chk_width_std_tfp: %g\n", p.conv_chk_width_std_tfp);
    mexPrintf("conv_chk_width_std_mpr: %g\n", p.conv_chk_width_std_mpr);
    mexPrintf("conv_chk_b_ub: %g\n", p.conv_chk_b_ub);
    mexPrintf("rho_tfp: %g\n", p.rho_tfp);
    mexPrintf("sigma_tfp: %g\n", p.sigma_tfp);
    mexPrintf("d_y: %g\n", p.d_y);
    mexPrintf("d_yy: %g\n", p.d_yy);
    mexPrintf("mean_mpr: %g\n", p.mean_mpr);
    mexPrintf("rho_mpr: %g\n", p.rho_mpr);
    mexPrintf("sigma_mpr: %g\n", p.sigma_mpr);
    mexPrintf("corr_sdf_tfp_shock: %g\n", p.corr_sdf_tfp_shock);
    mexPrintf("maxiters: %d\n", p.maxiters);
    mexPrintf("errtolV: %g\n", p.errtolV);
    mexPrintf("errtolQ: %g\n", p.errtolQ);
    mexPrintf("NumUpdateRegimes: %d\n", p.NumUpdateRegimes);
    PrintUpdateSchedule(p.UpdateRegimeIter, p.UpdateWeightOldV, p.UpdateWeightOldQ, p.UpdateWeightOldDefProb);
}
