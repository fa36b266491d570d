// MEX entry of the solver: output = runLiquidityVfi(parm_struc, useDevice, DisplayInterval),
// or [output, info] = runLiquidityVfi(parm_struc, useDevice, DisplayInterval, opts).
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "mex.h"
#include "model/liquidity_risk_averse_mex_defs.h"
#include "platform/console.h"
#include "modules/mex/mex_failure.h"
#include "platform/interrupt.h"
#include "modules/mex/mex_parameters.h"
#include "solver/solve.h"
#include "solver/strategies/strategy.h"

namespace {

const char* const kUsage =
    "Correct format: output = runLiquidityVfi(parm_struc, useDevice, DisplayInterval)\n"
    "            or [output, info] = runLiquidityVfi(parm_struc, useDevice, DisplayInterval, opts)\n";

// A scalar argument: a real, full double array of exactly one element.
bool is_real_scalar(const mxArray* a) { return !mxIsComplex(a) && !mxIsSparse(a) && mxGetNumberOfElements(a) == 1; }

void set_column(mxArray* s, const char* name, const std::vector<double>& values)
{
    mxArray* m = mxCreateDoubleMatrix(values.size(), 1, mxREAL);
    std::copy(values.begin(), values.end(), mxGetPr(m));
    mxSetField(s, 0, name, m);
}

void set_scalar(mxArray* s, const char* name, double value) { set_column(s, name, {value}); }

// A structure of one element with the given fields, stored in field `name`
// of `parent` (or returned alone when `parent` is null).
mxArray* new_struct(mxArray* parent, const char* name, std::vector<const char*> fields)
{
    mxArray* s = mxCreateStructMatrix(1, 1, static_cast<int>(fields.size()), fields.data());
    if (parent) mxSetField(parent, 0, name, s);
    return s;
}

void set_row(mxArray* s, const char* name, const PassErrorRow& values)
{
    mxArray* m = mxCreateDoubleMatrix(1, kQuantities, mxREAL);
    std::copy(values.begin(), values.end(), mxGetPr(m));
    mxSetField(s, 0, name, m);
}

// The options: opts.InitialGuess, a structure with the seven iterated
// arrays; opts.Strategy, a strategy's name; opts.StartFrom, a structure with
// a calibration p and its solution out.
const char* const kOptionNames[] = {"InitialGuess", "Strategy", "StartFrom"};

// What read_options keeps: the views point into the caller's arrays.
struct Options {
    StrategyOptions strategy;
    ParmView guess, start_p, start_out;
};

int read_options(const mxArray* opts, Options& o, Failure& failure)
{
    if (!mxIsStruct(opts) || mxGetNumberOfElements(opts) != 1)
        return failure.set("runLiquidityVfi", "InputNotStruc",
                           "Input[3] must be a structure of options with one element.\n");
    const ParmView fields = ViewOfStruct(opts);
    const std::vector<const char*> known(std::begin(kOptionNames), std::end(kOptionNames));
    const std::vector<UnknownField> unknown = UnknownFields(fields, known);
    if (!unknown.empty())
        return failure.set("runLiquidityVfi", "UnknownOption", "Unknown option " + unknown[0].name + "; did you mean " +
                                                                 unknown[0].nearest +
                                                                 "? The options are InitialGuess, Strategy and StartFrom.\n");
    StrategyOptions& so = o.strategy;
    if (const mxArray* name = mxGetField(opts, 0, "Strategy")) {
        char text[16] = "";
        if (!mxIsChar(name) || mxGetM(name) > 1 || mxGetString(name, text, sizeof text) ||
            !StrategyOfName(text, so.strategy))
            return failure.set("runLiquidityVfi", "Strategy", std::string(kStrategyRefusal) + "\n");
    }
    if (const mxArray* g = mxGetField(opts, 0, "InitialGuess")) {
        if (so.strategy != Strategy::Plain)
            return failure.set("runLiquidityVfi", "InitialGuess", std::string(kGuessNeedsPlain) + "\n");
        if (!mxIsStruct(g) || mxGetNumberOfElements(g) != 1)
            return failure.set("runLiquidityVfi", "InitialGuess",
                               "opts.InitialGuess must be a structure with one element holding CVD, CVND, qH_ND, qL_ND, "
                               "qH_D, qL_D and defprob (a previous result will do).\n");
        o.guess = ViewOfStruct(g);
        so.initial_guess = &o.guess;
    }
    if (const mxArray* start = mxGetField(opts, 0, "StartFrom")) {
        if (so.strategy == Strategy::Plain)
            return failure.set("runLiquidityVfi", "StartFrom", std::string(kStartNeedsStrategy) + "\n");
        const mxArray* p0 = mxIsStruct(start) && mxGetNumberOfElements(start) == 1 ? mxGetField(start, 0, "p") : nullptr;
        const mxArray* out0 =
            mxIsStruct(start) && mxGetNumberOfElements(start) == 1 ? mxGetField(start, 0, "out") : nullptr;
        if (!p0 || !out0 || !mxIsStruct(p0) || !mxIsStruct(out0) || mxGetNumberOfElements(out0) != 1)
            return failure.set("runLiquidityVfi", "StartFrom", std::string(kStartShape) + "\n");
        o.start_p = ViewOfStruct(p0);
        o.start_out = ViewOfStruct(out0);
        so.start_parameters = &o.start_p;
        so.start_solution = &o.start_out;
    }
    return 0;
}

// The route as a structure array, one element per solve.
mxArray* route_struct(const StrategyReport& report)
{
    const char* fields[] = {"purpose", "moved", "start", "iterations", "converged", "seconds"};
    mxArray* r = mxCreateStructMatrix(report.route.size(), 1, 6, fields);
    for (size_t i = 0; i < report.route.size(); ++i) {
        const RouteStep& s = report.route[i];
        mxSetField(r, i, "purpose", mxCreateString(s.purpose.c_str()));
        mxSetField(r, i, "moved", mxCreateString(s.moved.c_str()));
        mxSetField(r, i, "start", mxCreateString(s.start.c_str()));
        mxSetField(r, i, "iterations", mxCreateDoubleScalar(s.iterations));
        mxSetField(r, i, "converged", mxCreateLogicalScalar(s.converged));
        mxSetField(r, i, "seconds", mxCreateDoubleScalar(s.seconds));
    }
    return r;
}

mxArray* info_struct(const ConvergenceInfo& info, const StrategyReport& report)
{
    mxArray* s = new_struct(nullptr, "", {"converged", "stop_reason", "iterations", "seconds", "error_history",
                                          "farthest", "largest_change", "cycle", "strategy", "route",
                                          "plain_converged"});
    mxSetField(s, 0, "converged", mxCreateLogicalScalar(info.converged && report.fixed_point));
    mxSetField(s, 0, "strategy", mxCreateString(StrategyName(report.strategy)));
    mxSetField(s, 0, "route", route_struct(report));
    mxSetField(s, 0, "plain_converged", mxCreateLogicalScalar(report.plain_converged));
    mxSetField(s, 0, "stop_reason", mxCreateString(StopReasonName(info.stop)));
    set_scalar(s, "iterations", info.iterations);
    set_scalar(s, "seconds", info.seconds);
    // One row per pass, in the order of the result's error fields.
    const size_t passes = info.error_history.size();
    mxArray* history = mxCreateDoubleMatrix(passes, kQuantities, mxREAL);
    double* h = mxGetPr(history);
    for (size_t t = 0; t < passes; ++t)
        for (size_t q = 0; q < kQuantities; ++q) h[q * passes + t] = info.error_history[t][q];
    mxSetField(s, 0, "error_history", history);
    mxSetField(s, 0, "farthest", mxCreateString(kQuantityNames[FarthestQuantity(info)]));

    mxArray* largest =
        new_struct(s, "largest_change", std::vector<const char*>(kQuantityNames, kQuantityNames + kQuantities));
    for (int q = 0; q < kQuantities; ++q) {
        const LargestChange& c = info.largest[static_cast<size_t>(q)];
        mxArray* l = new_struct(largest, kQuantityNames[q],
                                {"change", "tolerance", "state", "debt_index", "mpr_index", "tfp_index", "debt", "mpr",
                                 "tfp", "above_tolerance"});
        set_scalar(l, "change", c.change);
        set_scalar(l, "tolerance", c.tolerance);
        set_scalar(l, "state", c.state + 1.0);
        set_scalar(l, "debt_index", c.ib + 1.0);
        set_scalar(l, "mpr_index", c.impr + 1.0);
        set_scalar(l, "tfp_index", c.iy + 1.0);
        set_scalar(l, "debt", c.debt);
        set_scalar(l, "mpr", c.mpr);
        set_scalar(l, "tfp", c.tfp);
        set_scalar(l, "above_tolerance", c.above_tolerance);
    }

    mxArray* cycle = new_struct(s, "cycle", {"found", "period", "window", "low", "high"});
    mxSetField(cycle, 0, "found", mxCreateLogicalScalar(info.cycle.found));
    set_scalar(cycle, "period", info.cycle.period);
    set_scalar(cycle, "window", info.cycle.window);
    set_row(cycle, "low", info.cycle.low);
    set_row(cycle, "high", info.cycle.high);
    return s;
}

// Non-const pointers: the MEX API takes char const** without the second const.
const char* kFields[] = {"iter",   "err_qH_ND", "err_qL_ND", "err_qH_D",  "err_qL_D",   "err_defprob",
                               "err_CVD", "err_CVND", "CVD",       "CVND",      "qH_ND",      "qL_ND",
                               "qH_D",   "qL_D",      "defprob",   "defthresh", "idx_bchoice", "prob_y",
                               "prob_mpr", "prob_RN_y_mpr_ynext", "grid_y_nd", "grid_y_d", "grid_mpr"};

int run(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[], Failure& failure)
{
    if (nrhs != 3 && nrhs != 4) return failure.set("runLiquidityVfi", "nrhs", kUsage);
    if (nlhs != 1 && nlhs != 2) return failure.set("runLiquidityVfi", "nlhs", kUsage);
    if (!mxIsStruct(prhs[0])) return failure.set("runLiquidityVfi", "InputNotStruc", "Input[0] must be a structure.\n");
    if (!mxIsDouble(prhs[1])) return failure.set("runLiquidityVfi", "InputNotDouble", "Input[1] must be a number.\n");
    if (!is_real_scalar(prhs[1]))
        return failure.set("runLiquidityVfi", "InputNotScalar", "Input[1] must be a real scalar.\n");
    const int useDevice = DeviceOrdinal(mxGetScalar(prhs[1]));
    if (!mxIsDouble(prhs[2])) return failure.set("runLiquidityVfi", "InputNotDouble", "Input[2] must be a number.\n");
    if (!is_real_scalar(prhs[2]))
        return failure.set("runLiquidityVfi", "InputNotScalar", "Input[2] must be a real scalar.\n");
    const int DisplayInterval = DisplayIntervalOf(mxGetScalar(prhs[2]));
    Options options;
    options.strategy.initial_guess_name = "opts.InitialGuess";
    options.strategy.start_name = "opts.StartFrom";
    if (nrhs == 4 && read_options(prhs[3], options, failure)) return 1;

    Solution sol;
    StrategyReport report;
    std::string reason;
    SolveOutcome outcome;
    {
        const ParmView view = ViewOfStruct(prhs[0]);
        WarnUnknownFields("runLiquidityVfi", view, KeyNames(ParameterTable<Parms>()));
        outcome = SolveWithStrategy(view, useDevice, DisplayInterval, options.strategy, sol, report, reason);
    }
    switch (outcome) {
    case SolveOutcome::ReadFailed: return failure.set("runLiquidityVfi", "ReadParms", "Error reading parameters.\n");
    case SolveOutcome::GuessRefused: return failure.set("runLiquidityVfi", "InitialGuess", reason + "\n");
    case SolveOutcome::StartRefused: return failure.set("runLiquidityVfi", "StartFrom", reason + "\n");
    case SolveOutcome::SolveFailed:
        return failure.set("runLiquidityVfi", "SolveModel", reason.empty() ? "Error in SolveModel.\n" : reason.c_str());
    case SolveOutcome::Interrupted:
        interrupt::clear();
        return failure.set("runLiquidityVfi", "Interrupted",
                           "Interrupted by the user at iteration " + std::to_string(sol.iter) +
                               "; every array of the solve is released and no result is returned.\n");
    case SolveOutcome::Solved: break;
    }
    // Before any output exists, in case the caller turned warnings into errors.
    if (!NoWarningNeeded(sol, report))
        mexWarnMsgIdAndTxt("runLiquidityVfi:NotConverged", "%s", StrategyWarning(sol, report).c_str());

    mxArray* out = mxCreateStructMatrix(1, 1, static_cast<int>(sizeof kFields / sizeof kFields[0]), kFields);
    plhs[0] = out;
    set_scalar(out, "iter", static_cast<double>(sol.iter));
    set_scalar(out, "err_qH_ND", sol.err_qH_ND);
    set_scalar(out, "err_qL_ND", sol.err_qL_ND);
    set_scalar(out, "err_qH_D", sol.err_qH_D);
    set_scalar(out, "err_qL_D", sol.err_qL_D);
    set_scalar(out, "err_defprob", sol.err_defprob);
    set_scalar(out, "err_CVD", sol.err_CVD);
    set_scalar(out, "err_CVND", sol.err_CVND);
    set_column(out, "CVD", sol.CVD);
    set_column(out, "CVND", sol.CVND);
    set_column(out, "qH_ND", sol.qH_ND);
    set_column(out, "qL_ND", sol.qL_ND);
    set_column(out, "qH_D", sol.qH_D);
    set_column(out, "qL_D", sol.qL_D);
    set_column(out, "defprob", sol.defprob);
    set_column(out, "defthresh", sol.defthresh);
    set_column(out, "idx_bchoice", std::vector<double>(sol.idx_bchoice.begin(), sol.idx_bchoice.end()));
    const Parms& parms = sol.parms;
    set_column(out, "prob_y", parms.P_y);
    set_column(out, "grid_y_nd", parms.grid_y_nd);
    set_column(out, "grid_y_d", parms.grid_y_d);
    set_column(out, "grid_mpr", parms.grid_mpr);
    set_column(out, "prob_mpr", parms.P_mpr);
    set_column(out, "prob_RN_y_mpr_ynext", parms.Q_y_mpr_ynext);
    if (nlhs == 2) plhs[1] = info_struct(sol.info, report);
    return 0;
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    Failure failure;
    if (run(nlhs, plhs, nrhs, prhs, failure)) mexErrMsgIdAndTxt(failure.id, "%s", failure.text);
}
