// One simulated path of the solved model, period by period: the exogenous
// draws, the m shock, default or the debt choice held on the interval of the
// sweep that contains the shock, and re-entry.
#pragma once

#include <cstdint>

#include "platform/hostdev.h"
#include "solver/model_constants.h"
#include "solver/kernels/msd_topdown.h"

// Device arrays of the solved model that a path reads.
struct PathModel {
    const int64_t* offsets;               // [n + 1]: intervals of state s at offsets[s] .. offsets[s + 1]
    const RepaidInterval* intervals;      // top down within a state
    const double* P_y;                    // [ny * ny], physical
    const double* P_mpr;                  // [nmpr * nmpr]
    const double* qH_ND;                  // [n]
    const double* qL_ND;                  // [n]
    const double* y_default;              // [ny]: output in default
    const double* c_default;              // [ny]: consumption in default
};

// Where each path stands at the start of a block of periods (0-based points,
// one entry per path): the start of the path before its first period, and
// then where the previous block left it. `was_in_default` is 0 before the
// first period.
struct PathState {
    int32_t* iy;
    int32_t* impr;
    int32_t* ib;
    uint8_t* in_default;
    uint8_t* was_in_default;
};

// The random numbers of path p in period t (burn-in included, from 0) are
// Philox4x64-10 with key (seed, 0) at counter (t, first_path + p, 0, 0): draw
// 0 moves TFP, 1 the mpr, 2 is the m shock and 3 re-entry.
struct PathDraws {
    uint64_t seed;
    int64_t first_path;
    int burn_in;
    int periods;
};

// Periods x paths arrays, period fastest (column-major, one column per path).
// Indices are 1-based, ib_next 0 where no debt is chosen; the prices and the
// spread are NaN and m is NaN in default periods other than the period of
// default itself.
struct PathRecord {
    double *iy, *impr, *ib, *ib_next, *output, *m, *debt, *consumption, *qH, *qL, *spread_bp;
    uint8_t *in_default, *default_event, *reentry_event;
};

// Periods [from, to) of path `path` (burn-in included, counted from 0), from
// where `state` says it stands; leaves there where it stands at period `to`.
// The periods of a path may be simulated in any split into blocks: the draws
// of a period depend on the period alone.
LIQ_DEVICE void simulate_path(ModelConstantsRef mc, int path, const PathModel& model, const PathState& state,
                              const PathDraws& draws, int from, int to, const PathRecord& out);

// The m shock at the uniform number u in (0, 1): the normal of the model
// truncated to [MSD_MLB, MSD_MUB], by inversion.
LIQ_DEVICE double truncated_m_shock(ModelConstantsRef mc, double u);

// The uniform number in (0, 1) of a 64-bit random integer: its 52 high bits
// plus one half, over 2^52. 1 - u is of the same form.
LIQ_HD inline double uniform_open(uint64_t bits)
{
    return (static_cast<double>(bits >> 12) + 0.5) * 0x1p-52;
}
