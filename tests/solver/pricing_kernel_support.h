// A fixture for the pricing, re-entry, blend and policy kernel tests: model
// constants that start at zero and the arrays and launches of a small grid.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/device_launch.h"
#include "solver/model_constants.h"

namespace pricing_test {

// Sentinel for array entries that a kernel must leave alone.
constexpr double kUntouched = -12345.0;

class KernelTest : public ::testing::Test {
protected:
    ModelConstantsRef ref() const { return ModelConstantsRef(mc); }

    void set_grid(int ny, int nmpr, int nb)
    {
        mc.GRIDSIZE_Y = ny;
        mc.GRIDSIZE_MPR = nmpr;
        mc.GRIDSIZE_B = nb;
    }

    int states() const { return mc.GRIDSIZE_Y * mc.GRIDSIZE_MPR * mc.GRIDSIZE_B; }

    // Flat index of (iy, impr, ib): debt fastest, TFP slowest.
    int state(int iy, int impr, int ib) const { return ib + mc.GRIDSIZE_B * (impr + mc.GRIDSIZE_MPR * iy); }

    // Threads of a GPU launch: whole blocks, so the last block has idle
    // threads beyond the states. Arrays of this length let tests check that
    // a launch over the states writes nothing past them.
    int launch_threads() const { return device::block_count(states()) * device::kThreadsPerBlock; }

    std::vector<double> padded(double fill = kUntouched) const
    {
        return std::vector<double>(static_cast<size_t>(launch_threads()), fill);
    }

    // Runs a per-state body through the launcher, over the states.
    template <class Body>
    void launch_states(Body body) const
    {
        device::launch("test", states(), body);
    }

    // True when the entries of `a` past the states still hold the sentinel.
    bool tail_untouched(const std::vector<double>& a) const
    {
        return std::all_of(a.begin() + states(), a.end(), [](double x) { return x == kUntouched; });
    }

    ModelConstants mc{};
};

}  // namespace pricing_test
