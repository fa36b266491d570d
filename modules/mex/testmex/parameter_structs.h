// Parameter structures of the test MEX layer for the tests and benchmarks:
// the baseline calibration, read from the toolbox's own baseline_parameters.m
// so that the two never differ, and a small one that solves in a fraction of
// a second.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "model/liquidity_risk_averse_mex_defs.h"
#include "modules/mex/mex_parameters.h"
#include "testmex_support.h"

namespace fixtures {

// The assignments `p.key = value;` of a parameter file in toolbox/, in the
// file's order; a value is a number or a bracketed row of numbers.
std::vector<std::pair<std::string, std::vector<double>>> example_values(const std::string& file);

// The baseline calibration of toolbox/baseline_parameters.m.
testmex::Array baseline_struct();

// The baseline on a small grid: 5 TFP points, 2 mpr points, 12 debt points.
testmex::Array small_struct();

// The 48 keys in the order the reader reads them.
const std::vector<std::string>& parameter_keys();

// Sets a scalar double field (replacing it).
void set_scalar(testmex::Array& s, const char* key, double value);
void set_vector(testmex::Array& s, const char* key, const std::vector<double>& values);

}  // namespace fixtures
