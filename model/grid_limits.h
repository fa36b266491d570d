// The largest grids the solver admits. The parameter checks, the reader and
// the model constants of a solve (whose per-grid-point tables have exactly
// these capacities) all take them from here.
#pragma once

#include <cstdint>

constexpr int32_t kMaxGridTfp = 256;
constexpr int32_t kMaxGridMpr = 32;
constexpr int32_t kMaxGridB = 512;

// What the inspection modules, which run no checks, may build: the grids and
// transition matrices of one record together take at most this many bytes.
constexpr int64_t kMaxInspectionBytes = int64_t{256} << 20;
