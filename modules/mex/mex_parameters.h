// The MEX side of parameter reading: a structure array becomes the reader's
// host-neutral view, and fields that are not keys become MATLAB/Octave
// warnings.
#pragma once

#include <string>
#include <vector>

#include "mex.h"
#include "model/parameter_view.h"

// The fields of element 1 of the structure `s`.
ParmView ViewOfStruct(const mxArray* s);

// One warning "<module>:UnknownParameter" per field of `view` that is none of
// `keys`, naming the nearest key.
void WarnUnknownFields(const char* module, const ParmView& view, const std::vector<const char*>& keys);
