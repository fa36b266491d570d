// An options structure of a MEX entry as the list of options the core's
// readers take (solver/option_reader.h); inline, for the entries that link
// the solver library only.
#pragma once

#include <string>
#include <vector>

#include "mex.h"
#include "solver/option_reader.h"
#include "solver/path_options.h"

// An option as the shared readers take it: a character row as text;
// numeric or logical, real and full as numbers, those of a class other than
// double or logical only when there is one (mxGetScalar converts it).
inline PathOption MexOption(const mxArray* f, const char* name)
{
    PathOption o{name};
    const size_t count = mxGetNumberOfElements(f);
    if (mxIsChar(f) && mxGetM(f) <= 1) {
        char* chars = mxArrayToString(f);
        o.is_text = true;
        o.text = chars ? chars : "";
        mxFree(chars);
    } else if (!(mxIsNumeric(f) || mxIsLogical(f)) || mxIsComplex(f) || mxIsSparse(f) || count == 0) {
        o.refusal = OptionNotReal(name);
    } else if (mxIsDouble(f)) {
        o.values.assign(mxGetPr(f), mxGetPr(f) + count);
    } else if (mxIsLogical(f)) {
        const mxLogical* l = mxGetLogicals(f);
        for (size_t i = 0; i < count; ++i) o.values.push_back(l[i] ? 1.0 : 0.0);
    } else if (count == 1) {
        o.values.assign(1, mxGetScalar(f));
    } else {
        o.refusal = OptionNotDoubleOrLogical(name);
    }
    return o;
}

// The options of `opts` (a structure with one element, or null for none)
// named in `names`, in that order; every other field gives the warning
// "<module>:UnknownOption" and is ignored.
inline std::vector<PathOption> ReadMexOptions(const char* module, const mxArray* opts,
                                              const std::vector<const char*>& names)
{
    std::vector<PathOption> given;
    if (!opts) return given;
    const std::string id = std::string(module) + ":UnknownOption";
    for (int k = 0; k < mxGetNumberOfFields(opts); ++k) {
        const char* name = mxGetFieldNameByNumber(opts, k);
        bool known = false;
        for (const char* option : names) known = known || std::string(option) == name;
        if (!known) mexWarnMsgIdAndTxt(id.c_str(), "%s", UnknownPathOption(name).c_str());
    }
    for (const char* name : names)
        if (const mxArray* f = mxGetField(opts, 0, name)) given.push_back(MexOption(f, name));
    return given;
}
