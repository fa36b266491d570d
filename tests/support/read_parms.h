// Reading a test's parameter structure.
#pragma once

#include "model/liquidity_risk_averse_mex_defs.h"
#include "parameter_structs.h"

namespace fixtures {

// ReadParms of a structure with the solver's limits; fails the current test
// when reading fails.
Parms read(const testmex::Array& s);

}  // namespace fixtures
