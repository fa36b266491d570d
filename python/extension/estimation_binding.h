// The estimation's way into the extension: the core's rules (checks,
// searches, points, the estimate and its tables) as functions of plain
// Python values, so that the package can run a whole estimation here or
// hand its searches and points to Dask's workers and put the pieces
// together here again.
#pragma once

#include <nanobind/nanobind.h>

namespace binding {

void BindEstimation(nanobind::module_& m);

}  // namespace binding
