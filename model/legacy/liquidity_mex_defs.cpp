// Reading, grid construction and report of the older parameter record, by the
// same reading rules as the current one.
#include "model/legacy/liquidity_mex_defs.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>
#include <string>
#include <utility>

#include "model/grid_limits.h"
#include "model/shared_formulas.h"
#include "model/legacy/tauchen_mex.h"
#include "platform/console.h"

LIQ_DEFINE_PARAMETER_TABLE(LegacyParms, LIQ_LEGACY_KEYS)

namespace {

// Grid sizes are refused as soon as they are read, before they size anything:
// the arrays must fit the int32 range and the inspection modules' memory
// bound. Sizes not read yet count as 1.
int32_t check_sizes(const LegacyParms& p, const char* key)
{
    const int64_t ny = std::max(p.gridsize_tfp, 1);
    const int64_t nb = std::max(p.gridsize_b, 1);
    if (std::string(key) == "gridsize_tfp") {
        if (CheckArrayLength(key, ny * ny, "gridsize_tfp*gridsize_tfp")) return 1;
    } else if (CheckArrayLength(key, ny * nb, "gridsize_tfp*gridsize_b")) {
        return 1;
    }
    // The debt grid, two TFP grids (one a temporary), the transition matrix
    // and the two tables of output in default by TFP and debt.
    return CheckInspectionMemory(key, nb + 2 * ny + ny * ny + 2 * ny * nb);
}

int32_t build_grids(LegacyParms& p)
{
    const size_t ny = static_cast<size_t>(p.gridsize_tfp);
    const size_t nb = static_cast<size_t>(p.gridsize_b);

    FillDebtGrid(p.grid_b, p.bmax, p.gridsize_b);

    std::vector<double> z(ny);
    std::vector<double> transition(ny * ny);
    if (Tauchen(z.data(), transition.data(), p.rho_tfp, p.sigma_tfp, p.gridsize_tfp, p.tfp_lb, p.tfp_ub)) return 1;

    p.grid_y_nd.assign(ny, 0.0);
    p.grid_y_d.assign(ny * nb, 0.0);
    p.grid_u_yd.assign(ny * nb, 0.0);
    p.P_y = std::move(transition);
    for (size_t i = 0; i < ny; ++i) {
        const double y = std::exp(z[i]);
        p.grid_y_nd[i] = y;
        for (size_t j = 0; j < nb; ++j) {
            const double b = p.grid_b[j];
            const double cost = y * p.d_yy * y + y * p.d_y + b * p.d_b + b * p.d_bb * b + y * p.d_yb * b;
            const size_t k = i * nb + j;
            p.grid_y_d[k] = OutputInDefault(y, cost);
            p.grid_u_yd[k] = UtilityOfOutput(p.grid_y_d[k], p.clb, p.rra);
        }
    }
    return 0;
}

}  // namespace

int32_t ReadLegacyParms(LegacyParms& parms, const ParmView& view)
{
    try {
        if (ReadTable(parms, ParameterTable<LegacyParms>(), view, check_sizes)) return 1;
        parms.msd_mmass = MShockMass(parms.msd_mlb, parms.msd_mub, parms.msd_mmean, parms.msd_mstd);
        return build_grids(parms);
    } catch (const std::bad_alloc&) {
        console::print("Unable to allocate memory for the parameter arrays.\n");
        return 1;
    }
}

void PrintLegacyParms(const LegacyParms& p)
{
    PrintTable(p, ParameterTable<LegacyParms>(), "Parameters:\n", {{8, "msd_mmass", p.msd_mmass}});
}
