// The trail of an estimation on disk: every evaluation as one line of a CSV
// file, written as soon as it is done, so that a stopped estimation keeps
// what it computed and a new one in the same folder resumes from it. A
// folder holds one file per search (trail_search_<start>.csv) and per batch
// of other points (trail_<tag>.csv); all of them share the header of the
// problem's keys, and every number is written to round-trip exactly.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "analysis/estimation.h"

// The evaluations of earlier runs in a folder, found by their parameters'
// exact bits.
struct TrailCache {
    std::vector<Evaluation> evaluations;
    const Evaluation* find(const std::vector<double>& values) const;
};

// Reads every trail file of `folder` (none when the folder does not exist).
// Returns 0, or 1 with `why` set: "TrailMismatch" when a file holds other
// keys than `problem`, "Trail" when one cannot be read.
int ReadTrails(const std::string& folder, const EstimationProblem& problem, TrailCache& cache,
               Refusal& why);

// One trail file, created with its header when it does not exist and
// appended to otherwise; the folder is created as needed.
class TrailFile {
public:
    TrailFile() = default;
    ~TrailFile();
    TrailFile(const TrailFile&) = delete;
    TrailFile& operator=(const TrailFile&) = delete;
    // Returns 0, or 1 with `why` set ("Trail").
    int open(const std::string& folder, const std::string& tag, const EstimationProblem& problem,
             Refusal& why);
    // Writes and flushes one line; nothing when no file is open.
    void append(const Evaluation& e);

private:
    std::FILE* file_ = nullptr;
};
