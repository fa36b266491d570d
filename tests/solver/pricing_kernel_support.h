// Helpers for the pricing, re-entry, blend and policy kernel tests. On the CPU
// backend the device constant block is a set of host globals, so tests assign
// it directly; every fixture starts from a cleared block because other tests
// of the executable leave their own values behind.
#pragma once

#include <algorithm>
#include <vector>

#include "platform/device_launch.h"
#include "solver/device_constants.h"

namespace pricing_test {

inline void clear_constant_block()
{
    BETA = ONE_MINUS_RRA = U_SCALING = C_LB = 0.0;
    MSD_MLB = MSD_MUB = MSD_MMEAN = MSD_MSTD = MSD_MMASS = 0.0;
    ERRTOL_BISECT = 0.0;
    MAXITERS_BISECT = 0;
    R = HOLDING_COST = PROB_HL = PROB_LH_ND = PROB_LH_D = REENTERPROB = 0.0;
    DEBT_Z = DEBT_M = MAX_DEF_PROB = 0.0;
    GRIDSIZE_Y = GRIDSIZE_MPR = GRIDSIZE_B = 0;
    std::fill(GRID_Y_ND, GRID_Y_ND + kMaxGridTfp, 0.0);
    std::fill(GRID_U_YD, GRID_U_YD + kMaxGridTfp, 0.0);
    std::fill(GRID_B, GRID_B + kMaxGridB, 0.0);
    std::fill(GRID_B_REENTER_IDX, GRID_B_REENTER_IDX + kMaxGridB, 0);
    std::fill(GRID_RECOVERY_FRAC, GRID_RECOVERY_FRAC + kMaxGridB, 0.0);
}

inline void set_grid(int ny, int nmpr, int nb)
{
    GRIDSIZE_Y = ny;
    GRIDSIZE_MPR = nmpr;
    GRIDSIZE_B = nb;
}

inline int states() { return GRIDSIZE_Y * GRIDSIZE_MPR * GRIDSIZE_B; }

// Flat index of (iy, impr, ib): debt fastest, TFP slowest.
inline int state(int iy, int impr, int ib) { return ib + GRIDSIZE_B * (impr + GRIDSIZE_MPR * iy); }

// Threads of a GPU launch: whole blocks, so the last block has idle threads
// beyond the states. Arrays of this length let tests check that a launch over
// the states writes nothing past them.
inline int launch_threads() { return device::block_count(states()) * device::kThreadsPerBlock; }

// Sentinel for array entries that a kernel must leave alone.
constexpr double kUntouched = -12345.0;

inline std::vector<double> padded(double fill = kUntouched)
{
    return std::vector<double>(static_cast<size_t>(launch_threads()), fill);
}

// Runs a per-state body through the launcher, over the states.
template <class Body>
void launch_states(Body body)
{
    device::launch("test", states(), body);
}

// True when the entries of `a` past the states still hold the sentinel.
inline bool tail_untouched(const std::vector<double>& a)
{
    return std::all_of(a.begin() + states(), a.end(), [](double x) { return x == kUntouched; });
}

}  // namespace pricing_test
