// What the current and the legacy parameter records have in common: the rules
// for reading a key, the update schedule, and the formulas both use to build
// their debt grid and output in default. Defined in
// liquidity_risk_averse_mex_defs.cpp.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/mex_host.h"

// Truncates x toward zero into out; false, leaving out as it was, when that
// is undefined (NaN, infinite or outside the int32 range).
bool TruncateToInt32(double x, int32_t& out);

// Reads the first element of key `key` of element 1 of `s`. The value must be
// a non-empty, real, full double array. An int32 destination takes the value
// truncated toward zero and refuses NaN, infinities and values outside the
// int32 range. Returns 0, or 1 after printing "Unable to read parameter KEY".
int32_t ReadParmScalar(double& dest, const mxArray* s, const char* key);
int32_t ReadParmScalar(int32_t& dest, const mxArray* s, const char* key);

// Refuse a grid size read from `key` that cannot size an array: one below 1,
// or one that makes an array of `length` elements (named `product` in the
// message) longer than the int32 range. Both return 0, or 1 after printing
// "Unable to read parameter KEY: " and the reason.
int32_t CheckGridSize(const char* key, int32_t n);
int32_t CheckArrayLength(const char* key, int64_t length, const char* product);

// Reads UpdateRegimeIter (R - 1 entries, truncated to int32) and the three
// weight arrays (R entries each), after refusing R < 1. The vectors are sized
// only once the structure is known to hold that many elements, so a mistyped R
// never sizes a buffer. Returns 0, or 1 after printing which key failed.
int32_t ReadUpdateSchedule(const mxArray* s, int32_t R, std::vector<int32_t>& iter, std::vector<double>& weight_V,
                           std::vector<double>& weight_Q, std::vector<double>& weight_DefProb);

// The UpdateRegimeIter lines, then the three weight lines of each regime.
void PrintUpdateSchedule(const std::vector<int32_t>& iter, const std::vector<double>& weight_V,
                         const std::vector<double>& weight_Q, const std::vector<double>& weight_DefProb);

// Normal (mmean, mstd) probability of the m-shock support [mlb, mub].
double MShockMass(double mlb, double mub, double mmean, double mstd);

// nb debt levels j * (bmax / (nb - 1)), from 0 to bmax.
void FillDebtGrid(std::vector<double>& grid_b, double bmax, int32_t nb);

// Output y less a default cost floored at 0 and capped at y.
double OutputInDefault(double y, double cost);

// CRRA utility of consuming y_d, floored at clb.
double UtilityOfOutput(double y_d, double clb, double rra);
