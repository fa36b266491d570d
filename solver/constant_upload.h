// Filling the device constant block from a checked parameter record.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "model/liquidity_risk_averse_mex_defs.h"

// Re-entry after default, per debt grid point: the recovery fraction and the
// index of the grid point nearest the written-down debt (lower index on ties).
struct ReentryTables {
    std::vector<int32_t> index;
    std::vector<double> fraction;
};
ReentryTables BuildReentryTables(const Parms& parms);

// The constant block is process-wide state of the device runtime (constant
// memory of the loaded module under CUDA, globals on the CPU backend), read by
// every kernel of a solve. Whoever uploads it holds this lock until its last
// kernel has run, so solves started from several threads run one after the
// other instead of overwriting each other's parameters.
std::unique_lock<std::mutex> LockConstantBlock();

// Fills the constant block from a checked record; the caller holds the lock.
// Returns 0, or 1 after printing which copy failed.
int UploadConstants(const Parms& parms);

// What a call that runs kernels on a checked record does first: refuses a
// device that does not exist, takes the lock into `lock`, selects the device
// and fills the block. Returns 0, or 1 after printing what failed.
int OpenDevice(const Parms& parms, int useDevice, std::unique_lock<std::mutex>& lock);
