// The output of liquiditySpreadDecomposition.
#pragma once

#include "analysis/spread_decomposition.h"
#include "model/output_table.h"

// The four mean parts, model_bp, state (a record of the parts per state),
// qH (a record of the pricings' prices) and iterations.
const OutputTable& SpreadDecompositionTable();
Output SpreadDecompositionOutput(const Parms& parms, const SpreadDecomposition& d);
