// The MEX side of the outputs: a structure built by walking an output's
// table (model/output_table.h).
#pragma once

#include "mex.h"
#include "model/output_table.h"

// A 1 x 1 structure with the output's fields, in order.
mxArray* PackOutput(const Output& output);

