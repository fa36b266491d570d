// MEX entry: ev = liquidityEventStudy(parm_struc, out, sim, window), the
// average path of spreads, output, debt, consumption and the trade balance
// around the defaults of simulated paths.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "analysis/event_study.h"
#include "mex.h"
#include "model/liquidity_risk_averse_mex_defs.h"
#include "modules/mex/mex_failure.h"
#include "modules/mex/mex_paths.h"
#include "modules/mex/mex_solution.h"

namespace {

const char* const kModule = "liquidityEventStudy";
const char* const kUsage = "Correct format: ev = liquidityEventStudy(parm_struc, out, sim, window)\n";

mxArray* column(const std::vector<double>& v, size_t rows, size_t cols)
{
    mxArray* a = mxCreateDoubleMatrix(rows, cols, mxREAL);
    std::copy(v.begin(), v.end(), mxGetPr(a));
    return a;
}

mxArray* scalar(double value) { return column({value}, 1, 1); }

mxArray* pack(const EventStudy& ev)
{
    const char* fields[kEventSeries + 4] = {"window", "events", "offset", "quantile_levels"};
    for (size_t s = 0; s < kEventSeries; ++s) fields[4 + s] = kEventSeriesNames[s];
    mxArray* out = mxCreateStructMatrix(1, 1, kEventSeries + 4, fields);
    const size_t width = ev.offset.size();
    mxSetField(out, 0, "window", scalar(ev.window));
    mxSetField(out, 0, "events", scalar(static_cast<double>(ev.events)));
    mxSetField(out, 0, "offset", column(ev.offset, width, 1));
    mxSetField(out, 0, "quantile_levels",
               column(std::vector<double>(kEventQuantileLevels.begin(), kEventQuantileLevels.end()), 1,
                      kEventQuantiles));
    const char* parts[] = {"mean", "quantiles", "count"};
    for (size_t s = 0; s < kEventSeries; ++s) {
        const EventSeries& e = ev.series[s];
        mxArray* series = mxCreateStructMatrix(1, 1, 3, parts);
        mxSetField(series, 0, "mean", column(e.mean, width, 1));
        mxSetField(series, 0, "quantiles", column(e.quantiles, width, kEventQuantiles));
        mxSetField(series, 0, "count", column(e.count, width, 1));
        mxSetField(out, 0, kEventSeriesNames[s], series);
    }
    return out;
}

int run(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[], Failure& failure)
{
    if (nrhs != 4) return failure.set(kModule, "nrhs", kUsage);
    if (nlhs > 1) return failure.set(kModule, "nlhs", kUsage);
    const mxArray* sim = prhs[2];
    if (!(mxIsStruct(sim) && mxGetNumberOfElements(sim) == 1))
        return failure.set(kModule, "InputNotStruc", "Input[2] must be a structure with one element.\n");
    const mxArray* w = prhs[3];
    const double window = mxIsDouble(w) && !mxIsComplex(w) && mxGetNumberOfElements(w) == 1 ? mxGetScalar(w) : NAN;
    if (!(window >= 0 && window <= kMaxEventWindow && window == std::floor(window)))
        return failure.set(kModule, "BadWindow", "Input[3] must be a whole number of periods from 0 to 1000.\n");

    Parms parms;
    SolutionView solution;
    if (ReadParmsAndSolution(kModule, prhs[0], prhs[1], parms, solution, failure)) return 1;
    PathsView view;
    if (ReadMexPaths(kModule, sim, parms.gridsize_b, view, failure)) return 1;
    EventStudy ev;
    if (ComputeEventStudy(view, static_cast<int>(window), ev))
        return failure.set(kModule, "EventStudy", "Error computing the event study.\n");
    plhs[0] = pack(ev);
    return 0;
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    Failure failure;
    if (run(nlhs, plhs, nrhs, prhs, failure)) mexErrMsgIdAndTxt(failure.id, "%s", failure.text);
}
