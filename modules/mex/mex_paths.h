// Simulated paths of a MEX entry as the core's reader takes their fields,
// for the entries that link the analysis library (inline, so that the other
// modules need none of it).
#pragma once

#include <array>
#include <string>

#include "analysis/moments.h"
#include "mex.h"
#include "modules/mex/mex_failure.h"

// Reads the paths `sim` (a structure with one element, checked by the
// caller) for a debt grid of `gridsize_b` points; "<module>:BadPaths" with
// the reader's message when a field is unusable. `view` points into `sim`.
inline int ReadMexPaths(const char* module, const mxArray* sim, int gridsize_b, PathsView& view, Failure& failure)
{
    std::array<PathsField, kPathsFields> fields;
    for (size_t k = 0; k < fields.size(); ++k) {
        const mxArray* f = mxGetField(sim, 0, kPathsFieldNames[k]);
        if (!f) continue;
        PathsField& p = fields[k];
        if (mxIsSparse(f))
            p.kind = PathsField::Kind::Other;
        else if (mxIsLogical(f))
            p.kind = PathsField::Kind::Flags;
        else if (mxIsDouble(f) && !mxIsComplex(f))
            p.kind = PathsField::Kind::Reals;
        else
            p.kind = PathsField::Kind::Other;
        static_assert(sizeof(mxLogical) == 1, "the analyses read one byte per flag");
        p.dims = mxGetNumberOfDimensions(f);
        p.rows = mxGetDimensions(f)[0];
        p.cols = mxGetDimensions(f)[1];
        p.data = mxGetData(f);
    }
    std::string message;
    if (ReadPaths(fields, gridsize_b, view, message)) return failure.set(module, "BadPaths", message);
    return 0;
}
