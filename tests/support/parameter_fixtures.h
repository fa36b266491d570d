// Parameter structures for tests: the baseline calibration and a small one
// that solves in a fraction of a second.
#pragma once

#include <string>
#include <vector>

#include "model/liquidity_risk_averse_mex_defs.h"
#include "testmex_support.h"

namespace fixtures {

// The 48-key baseline calibration (the same values as examples/baseline_parameters.m).
testmex::Array baseline_struct();

// The baseline on a small grid: 5 TFP points, 2 mpr points, 12 debt points.
testmex::Array small_struct();

// The 48 keys in the order the reader reads them.
const std::vector<std::string>& parameter_keys();

// Sets a scalar double field (replacing it).
void set_scalar(testmex::Array& s, const char* key, double value);
void set_vector(testmex::Array& s, const char* key, const std::vector<double>& values);

// ReadParms of a structure; fails the current test when reading fails.
Parms read(const testmex::Array& s);

}  // namespace fixtures
