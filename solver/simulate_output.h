// The outputs of liquidityPolicy and simulateLiquidityModel: the policy's
// state and interval arrays, and the fields of simulated paths, with the
// refusals of the steps that compute them.
#pragma once

#include <array>

#include "model/output_table.h"
#include "model/refusal.h"
#include "solver/path_options.h"
#include "solver/simulate.h"

// State arrays nb x nmpr x ny, interval arrays k x nb x nmpr x ny.
const OutputTable& PolicyTable();
Output PolicyOutput(const Parms& parms, const PolicyTables& tables);

// The exact policy's partition on `device`, and its tables, once the result
// has passed CheckSolution (solver/solution_check.h, whose refusals they
// return); Policy when either fails, Interrupted when the user asked to
// stop.
Refusal PartitionPolicy(const Parms& parms, const SolutionView& solution, Partition& partition, int device = 0);
Refusal ComputePolicy(const Parms& parms, const SolutionView& solution, PolicyTables& tables);

// One field of simulated paths: a periods x paths array of doubles or of
// logicals (one byte each; bool in Python), which the simulation writes
// through the member of its record that is not null.
struct PathsOutputField {
    const char* name;
    double* PathRecord::*reals;
    uint8_t* PathRecord::*flags;
};
constexpr int kPathsOutputFields = 14;
// In the order of the entries' structure.
extern const std::array<PathsOutputField, kPathsOutputFields> kPathsOutput;
extern const Shape kPathsShape;

// Simulate: "Error simulating the paths."
Refusal SimulationFailed();

// What an entry asks before it allocates the record of the paths:
// CheckSolution on the device of the paths, and whether the record fits in
// its free memory (CheckPathMemory; OutOfMemory with what the paths need and
// what is free). Simulate when the device fails.
Refusal PrepareSimulation(const Parms& parms, const SolutionView& solution, const PathOptions& options, int useDevice);

// SimulatePaths as the entries report it: Simulate when it fails,
// Interrupted when the user asked to stop.
Refusal Simulate(const Parms& parms, const SolutionView& solution, const PathOptions& options, int useDevice,
                 const PathRecord& record);
