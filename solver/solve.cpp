#include "solver/solve.h"

#include <climits>
#include <exception>
#include <new>

#include "platform/console.h"
#include "solver/liquidity_vfi_risk_averse_mex.h"

int DeviceOrdinal(double value)
{
    int32_t ordinal = 0;
    if (TruncateToInt32(value, ordinal)) return ordinal;
    if (value != value) return -1;
    return value > 0 ? INT_MAX : INT_MIN;
}

int DisplayIntervalOf(double value)
{
    int32_t interval = 0;
    return TruncateToInt32(value, interval) ? interval : 0;
}

SolveOutcome SolveFromView(const ParmView& view, int useDevice, int DisplayInterval, Solution& s,
                           std::string& failure)
{
    failure.clear();
    if (ReadParms(s.parms, view, GridLimits::Solver)) return SolveOutcome::ReadFailed;

    // The reader has refused grids beyond the solver's limits.
    const size_t n = static_cast<size_t>(s.parms.gridsize_b) * static_cast<size_t>(s.parms.gridsize_tfp) *
                     static_cast<size_t>(s.parms.gridsize_mpr);
    try {
        for (std::vector<double>* b : {&s.CVD, &s.CVND, &s.qH_ND, &s.qL_ND, &s.qH_D, &s.qL_D, &s.defprob, &s.defthresh})
            b->assign(n, 0.0);
        s.idx_bchoice.assign(n, 0);
    } catch (const std::bad_alloc&) {
        console::print("Error: unable to allocate host memory for the results of %zu states.\n", n);
        return SolveOutcome::SolveFailed;
    }

    try {
        if (SolveModel(s.CVD.data(), s.CVND.data(), s.qH_ND.data(), s.qL_ND.data(), s.qH_D.data(), s.qL_D.data(),
                       s.defprob.data(), s.defthresh.data(), s.idx_bchoice.data(), s.iter, s.err_qH_ND, s.err_qL_ND,
                       s.err_qH_D, s.err_qL_D, s.err_defprob, s.err_CVD, s.err_CVND, s.parms, useDevice,
                       DisplayInterval >= 1, DisplayInterval))
            return SolveOutcome::SolveFailed;
    } catch (const std::exception& e) {
        // A failed device reduction; the driver's arrays are released by now.
        failure = e.what();
        return SolveOutcome::SolveFailed;
    }
    return SolveOutcome::Solved;
}
