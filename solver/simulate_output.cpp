/*
 * Describes the policy tables and path records by name and shape for the callers, and turns the
 * solver's return codes into Refusals. ComputePolicy chains check, partition and tabulation and
 * stops at the first refusal. A simulation takes two calls: PrepareSimulation before the record is
 * allocated, then Simulate, which does not repeat the checks.
 */
#include "solver/simulate_output.h"

#include <string>

#include "solver/solution_check.h"

namespace {

using E = Extent;

// The lambda captures the member pointer by value, so one accessor serves every table and stays
// valid after this call returns.
OutputField policy_field(const char* name, std::vector<double> PolicyTables::*member, std::vector<Extent> extents)
{
    return Field<PolicyTables>(name, FieldKind::Reals, {Layout::Grid, std::move(extents)},
                               [member](const PolicyTables& t) { return Values(t.*member); });
}

}  // namespace

const OutputTable& PolicyTable()
{
    using T = PolicyTables;
    const std::vector<Extent> states{E::Debt, E::Mpr, E::Tfp};
    // Intervals come first because they vary fastest: TabulatePolicy stores interval i of state s
    // at s * k + i.
    const std::vector<Extent> intervals{E::Intervals, E::Debt, E::Mpr, E::Tfp};
    // Static, because each Output keeps this table's address.
    static const OutputTable table{{
        policy_field("defthresh", &T::defthresh, states),
        policy_field("defprob_now", &T::defprob_now, states),
        policy_field("nintervals", &T::nintervals, states),
        policy_field("m_lo", &T::m_lo, intervals),
        policy_field("m_hi", &T::m_hi, intervals),
        policy_field("prob", &T::prob, intervals),
        policy_field("cash", &T::cash, intervals),
        policy_field("choice", &T::choice, intervals),
        policy_field("choice_at_mean", &T::choice_at_mean, states),
    }};
    return table;
}

Output PolicyOutput(const Parms& parms, const PolicyTables& tables)
{
    // Holds a pointer to `tables`, not a copy, so the tables must outlive the Output.
    Output out{&PolicyTable(), &tables, GridSizes(parms)};
    // The number of intervals comes from the solution, not from the grids, so it is set
    // separately.
    out.sizes.intervals = tables.intervals;
    return out;
}

namespace {

Refusal policy_failed() { return {"Policy", "Error computing the policy."}; }

}  // namespace

Refusal PartitionPolicy(const Parms& parms, const SolutionView& solution, Partition& partition, int device)
{
    if (Refusal r = CheckSolution(parms, solution, device, policy_failed())) return r;
    // A nonzero return may also be a stop by the user, hence FailureOrInterrupt.
    return ComputePartition(parms, solution, device, partition) ? FailureOrInterrupt(policy_failed()) : Refusal{};
}

Refusal ComputePolicy(const Parms& parms, const SolutionView& solution, PolicyTables& tables)
{
    Partition part;
    if (Refusal r = PartitionPolicy(parms, solution, part)) return r;
    // Tabulation never asks about a stop, so its failure is reported directly.
    return TabulatePolicy(parms, part, tables) ? policy_failed() : Refusal{};
}

// Each row sets exactly one of its two member pointers, the first for doubles, the second for
// flags; a reader must test which is non-null.
const std::array<PathsOutputField, kPathsOutputFields> kPathsOutput = {{
    {"iy", &PathRecord::iy, nullptr},
    {"impr", &PathRecord::impr, nullptr},
    {"ib", &PathRecord::ib, nullptr},
    {"output", &PathRecord::output, nullptr},
    {"m", &PathRecord::m, nullptr},
    {"in_default", nullptr, &PathRecord::in_default},
    {"default_event", nullptr, &PathRecord::default_event},
    {"reentry_event", nullptr, &PathRecord::reentry_event},
    {"ib_next", &PathRecord::ib_next, nullptr},
    {"debt", &PathRecord::debt, nullptr},
    {"consumption", &PathRecord::consumption, nullptr},
    {"qH", &PathRecord::qH, nullptr},
    {"qL", &PathRecord::qL, nullptr},
    {"spread_bp", &PathRecord::spread_bp, nullptr},
}};

// Periods vary fastest, so each path is one contiguous stretch.
const Shape kPathsShape{Layout::Grid, {E::Periods, E::Paths}};

Refusal SimulationFailed() { return {"Simulate", "Error simulating the paths."}; }

Refusal PrepareSimulation(const Parms& parms, const SolutionView& solution, const PathOptions& options, int useDevice)
{
    if (Refusal r = CheckSolution(parms, solution, useDevice, SimulationFailed())) return r;
    std::string refusal;
    // An empty text means that the device query failed, not that memory is short.
    if (CheckPathMemory(options, useDevice, refusal))
        return refusal.empty() ? SimulationFailed() : Refusal{"OutOfMemory", refusal};
    return {};
}

Refusal Simulate(const Parms& parms, const SolutionView& solution, const PathOptions& options, int useDevice,
                 const PathRecord& record)
{
    if (SimulatePaths(parms, solution, options, useDevice, record)) return FailureOrInterrupt(SimulationFailed());
    return {};
}
