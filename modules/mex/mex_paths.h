// Simulated paths of a MEX entry as the core's reader takes their fields.
#pragma once

#include <array>

#include "analysis/moments.h"
#include "mex.h"

// The fields of `sim` (a structure with one element, checked by the caller)
// that the analyses read; inline, for the entries that link the analysis
// library only.
inline std::array<PathsField, kPathsFields> MexPathsFields(const mxArray* sim)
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
    return fields;
}
