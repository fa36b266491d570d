/*
 * Pairs each debt grid point with the share of its debt kept at re-entry and, by scanning the
 * whole grid, with the point closest to what remains owed.
 */
#include "model/reentry_tables.h"

#include <cmath>
#include <cstddef>

ReentryTables BuildReentryTables(const Parms& parms)
{
    const int nb = parms.gridsize_b;
    ReentryTables t;
    t.index.resize(static_cast<size_t>(nb));
    t.fraction.resize(static_cast<size_t>(nb));
    const double keep = 1.0 - parms.debt_writedown_reentry;
    for (int i = 0; i < nb; ++i) {
        const double b = parms.grid_b[static_cast<size_t>(i)];
        // Debt level 0 takes no quotient; elsewhere the cap bounds the debt
        // carried into re-entry by recovery_bmax.
        const double fraction = i == 0 ? keep : std::fmin(keep, parms.recovery_bmax / b);
        const double target = fraction * b;
        int best = 0;
        double best_distance = std::fabs(parms.grid_b[0] - target);
        for (int j = 1; j < nb; ++j) {
            const double distance = std::fabs(parms.grid_b[static_cast<size_t>(j)] - target);
            // The strict comparison keeps the lower index on a tie. With grid 0, 1, 2, keep 0.5
            // and a cap that does not bind, b = 1 gives target 0.5, as far from 0 as from 1, and
            // best stays 0.
            if (distance < best_distance) {
                best_distance = distance;
                best = j;
            }
        }
        t.fraction[static_cast<size_t>(i)] = fraction;
        t.index[static_cast<size_t>(i)] = best;
    }
    return t;
}
