// The output of liquidityEventStudy and the refusals of its steps.
#pragma once

#include <array>

#include "analysis/event_study.h"
#include "analysis/moments.h"
#include "model/output_table.h"
#include "model/refusal.h"

// window, events, offset, quantile_levels and one record per series
// (EventSeriesTable, the fields of one series: mean, quantiles, count).
const OutputTable& EventStudyTable();
const OutputTable& EventSeriesTable();
Output EventStudyOutput(const EventStudy& study);

// The event study of paths given as the host holds their fields: BadWindow
// for a window that is no whole number from 0 to kMaxEventWindow, BadPaths
// as ReadPathsOf, EventStudy when memory runs out.
Refusal ComputeEventStudyOf(const Parms& parms, const std::array<PathsField, kPathsFields>& fields, double window,
                            EventStudy& study);
