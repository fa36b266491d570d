/*
 * Draws a first state for each simulated path from the stationary distribution and then runs the
 * simulation. SimulateModel goes through StartPaths, which returns at once for a given initial
 * state and otherwise has ComputeChain fill the distribution that DrawStationaryStarts samples.
 * The draws reach Simulate through the start arrays of the options, so they have to be filled
 * before it is called.
 */
#include "analysis/path_start.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include <Random123/philox.h>

#include "platform/console.h"
#include "solver/kernels/simulate_path.h"
#include "solver/kernels/state_index.h"
#include "solver/simulate_output.h"

void DrawStationaryStarts(const Parms& parms, const StationaryDistribution& dist, PathOptions& o)
{
    const size_t n = dist.good.size();
    std::vector<double> cumulative(2 * n);
    double sum = 0.0;
    // Good standing fills entries 0 to n - 1 and default n to 2n - 1, so below v >= n gives the
    // standing and v % n the state within it.
    for (size_t v = 0; v < 2 * n; ++v) {
        sum += v < n ? dist.good[v] : dist.in_default[v - n];
        cumulative[v] = sum;
    }
    // Rounding may leave u * sum at the total: the last state of positive
    // probability then takes it.
    const size_t last = static_cast<size_t>(std::lower_bound(cumulative.begin(), cumulative.end(), sum) -
                                            cumulative.begin());
    const size_t paths = static_cast<size_t>(o.paths);
    o.iy.resize(paths);
    o.impr.resize(paths);
    o.ib.resize(paths);
    o.in_default.resize(paths);
    const philox4x64_key_t key = {{o.seed, 1}};
    for (size_t p = 0; p < paths; ++p) {
        // The counter carries the path's overall number, so a batch can be split: with one seed,
        // path 7 gets the same start as p = 7 of a batch from 0 or as p = 2 of a batch from 5.
        const philox4x64_ctr_t counter = {{0, static_cast<uint64_t>(o.first_path) + p, 0, 0}};
        // Scaling u by the computed sum makes it unnecessary for the probabilities to add up to
        // exactly 1. The strict comparison of upper_bound skips states of probability 0: with
        // cumulative sums 0, 0.3, 0.3, 1 and u = 0.3 it returns entry 3, not entry 2.
        const double u = uniform_open(philox4x64(counter, key).v[0]) * sum;
        // The first state whose cumulative sum exceeds u.
        const size_t v = std::min(
            last, static_cast<size_t>(std::upper_bound(cumulative.begin(), cumulative.end(), u) - cumulative.begin()));
        const StateIndex s = decompose_state(static_cast<int>(v % n), parms.gridsize_b, parms.gridsize_mpr);
        o.in_default[p] = v >= n;
        o.ib[p] = s.ib;
        o.impr[p] = s.impr;
        o.iy[p] = s.iy;
    }
}

Refusal StartPaths(const Parms& parms, const SolutionView& solution, int device, PathOptions& options)
{
    if (!options.stationary_start) return {};
    Partition partition;
    StationaryDistribution dist;
    if (Refusal r = ComputeChain(parms, solution, partition, dist, device)) {
        // The device failed (printed): the simulation failed.
        return r.mnemonic == "Policy" ? SimulationFailed() : r;
    }
    try {
        DrawStationaryStarts(parms, dist, options);
    } catch (const std::bad_alloc&) {
        console::print("Error: unable to allocate host memory for the start of %d paths.\n", options.paths);
        return SimulationFailed();
    }
    return {};
}

Refusal SimulateModel(const Parms& parms, const SolutionView& solution, PathOptions& options, int device,
                      const PathRecord& record)
{
    if (Refusal r = StartPaths(parms, solution, device, options)) return r;
    return Simulate(parms, solution, options, device, record);
}
