// Short solves of a few calibrations whose results are stored as produced by
// an earlier build of the solver, so that a faster build can be held to the
// same numbers. The stored files are written and compared by the same code.
//
// File layout (little-endian): the 8 bytes "LIQREF1\n"; int32 n (states) and
// int32 passes; 8 doubles: iter and the seven errors err_qH_ND, err_qL_ND,
// err_qH_D, err_qL_D, err_defprob, err_CVD, err_CVND; then n doubles each of
// CVD, CVND, qH_ND, qL_ND, qH_D, qL_D, defprob, defthresh; then n int32 of
// idx_bchoice.
#pragma once

#include <string>
#include <vector>

#include "testmex_support.h"

namespace reference {

struct Calibration {
    const char* name;
    const char* what;
    int passes;  // the solve runs exactly this many passes; 0: to convergence
};

// baseline, liquidity, regimes, risk_aversion, large_grid (stored under
// tests/reference/data), and baseline_converged (the baseline solved to
// convergence, about 3,000 passes: for comparing two builds, not stored).
const std::vector<Calibration>& calibrations();

// The parameter structure of a calibration, with tolerances no pass meets.
testmex::Array parameters(const Calibration& c);

struct Solution {
    int passes = 0;
    std::vector<double> scalars;             // iter and the seven errors
    std::vector<std::vector<double>> arrays;  // the eight state arrays
    std::vector<int> idx_bchoice;
};
extern const char* const kScalarNames[8];
extern const char* const kArrayNames[8];

// Solves through runLiquidityVfi; returns 1 after printing why it failed.
int solve(const Calibration& c, Solution& out);

int write(const std::string& path, const Solution& s);
int read(const std::string& path, Solution& s);

// Deviation of a from b: |a - b| / max(1, |b|), relative for values of
// magnitude above 1, absolute below; 0 when both are the same NaN or
// infinity, infinite when only one of them is.
double deviation(double a, double b);

struct Comparison {
    double worst = 0;           // largest deviation over every scalar and array
    std::string worst_where;    // "name[index]"
    std::vector<double> worst_per_array;  // per array of kArrayNames
    std::vector<int> policy_differences;  // states whose idx_bchoice differs
};
Comparison compare(const Solution& fresh, const Solution& stored);

}  // namespace reference
