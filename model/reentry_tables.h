// Re-entry after default at written-down debt: per debt grid point, the
// fraction of the debt recovered and the grid point the borrower re-enters at.
#pragma once

#include <cstdint>
#include <vector>

#include "model/liquidity_risk_averse_mex_defs.h"

// Entry i belongs to debt grid point i: the recovery fraction, and the index
// of the grid point nearest the written-down debt (lower index on ties).
struct ReentryTables {
    std::vector<int32_t> index;
    std::vector<double> fraction;
};

// The tables of a checked record.
ReentryTables BuildReentryTables(const Parms& parms);
