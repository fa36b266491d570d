#include "modules/mex/mex_options.h"

#include <cstdio>
#include <string>

namespace {

// An option as the shared readers take it: a character row as text;
// numeric or logical, real and full as numbers, those of a class other than
// double or logical only when there is one (mxGetScalar converts it).
PathOption option_of(const mxArray* f, const char* name)
{
    PathOption o{name};
    const size_t count = mxGetNumberOfElements(f);
    char text[256];
    if (mxIsChar(f) && mxGetM(f) <= 1) {
        char* chars = mxArrayToString(f);
        o.is_text = true;
        o.text = chars ? chars : "";
        mxFree(chars);
    } else if (!(mxIsNumeric(f) || mxIsLogical(f)) || mxIsComplex(f) || mxIsSparse(f) || count == 0) {
        std::snprintf(text, sizeof text, "Option %s must be a real number or vector.\n", name);
        o.refusal = text;
    } else if (mxIsDouble(f)) {
        o.values.assign(mxGetPr(f), mxGetPr(f) + count);
    } else if (mxIsLogical(f)) {
        const mxLogical* l = mxGetLogicals(f);
        for (size_t i = 0; i < count; ++i) o.values.push_back(l[i] ? 1.0 : 0.0);
    } else if (count == 1) {
        o.values.assign(1, mxGetScalar(f));
    } else {
        std::snprintf(text, sizeof text,
                      "Option %s must be of class double or logical when it has several elements.\n", name);
        o.refusal = text;
    }
    return o;
}

}  // namespace

std::vector<PathOption> ReadMexOptions(const char* module, const mxArray* opts, const std::vector<const char*>& names)
{
    std::vector<PathOption> given;
    if (!opts) return given;
    const std::string id = std::string(module) + ":UnknownOption";
    for (int k = 0; k < mxGetNumberOfFields(opts); ++k) {
        const char* name = mxGetFieldNameByNumber(opts, k);
        bool known = false;
        for (const char* option : names) known = known || std::string(option) == name;
        if (!known) mexWarnMsgIdAndTxt(id.c_str(), "Unknown option %s is ignored.", name);
    }
    for (const char* name : names)
        if (const mxArray* f = mxGetField(opts, 0, name)) given.push_back(option_of(f, name));
    return given;
}
