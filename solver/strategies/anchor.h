// The anchor of a calibration: where the robust strategy's last fallback
// starts, when neither p's own plain solve, its caller's start, the damping
// portfolio nor going on gives a fixed point, and from which it walks to p.
// It is p with every economic key (preferences, the m shock, default, the
// bond market, long-term debt, the exogenous processes) at its baseline
// value, and p's grids and iteration settings unchanged: a fixed function of
// p, so the route stays a function of p alone, and a calibration whose plain
// solve from zero converges on the baseline grid (3,036 passes), which the
// path then leaves as little as p does.
#pragma once

#include <utility>
#include <vector>

#include "solver/strategies/parameter_set.h"

// (key, baseline value) of each economic key, in the parameter table's
// order; toolbox/baseline_parameters.m holds the same values (a test keeps
// them together).
extern const std::vector<std::pair<const char*, double>> kAnchorValues;

ParameterSet AnchorOf(const ParameterSet& p);
