// The output of inspectLiquidityGrids: the mpr and TFP grids and the three
// transition matrices a parameter record builds, each one column.
#pragma once

#include "model/liquidity_risk_averse_mex_defs.h"
#include "model/output_table.h"

const OutputTable& GridsTable();
Output GridsOutput(const Parms& parms);
