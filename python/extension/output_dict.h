// The Python side of the outputs: a dict built by walking an output's table
// (model/output_table.h), as the MEX packer builds the structure.
#pragma once

#include <nanobind/nanobind.h>

#include "model/output_table.h"

// The output's fields in order. Arrays are numpy arrays over the record's
// memory, which `owner` keeps alive (no copy); index arrays are copied as
// doubles.
nanobind::dict PackOutput(const Output& output, nanobind::handle owner);

// (name, kind, extents) of each field of `table`, e.g. ("CVD", "reals",
// ["debt", "mpr", "tfp"]), for the package's checks of its record classes.
nanobind::list DescribeTable(const OutputTable& table);
