// The MEX side of parameter reading.
#include "modules/mex/mex_parameters.h"

#include <string>

#include "model/parameter_table.h"

ParmView ViewOfStruct(const mxArray* s)
{
    ParmView view;
    // Element 1 must exist before it is asked for: not every host checks the
    // element index.
    view.has_element = mxIsStruct(s) && mxGetNumberOfElements(s) > 0;
    if (!view.has_element) return view;
    const int count = mxGetNumberOfFields(s);
    for (int k = 0; k < count; ++k) {
        ParmField f;
        f.name = mxGetFieldNameByNumber(s, k);
        const mxArray* v = mxGetFieldByNumber(s, 0, k);
        // Only the data of a real, full double array is laid out as the
        // reader copies it; anything else would be misread.
        f.numeric = v && mxIsDouble(v) && !mxIsComplex(v) && !mxIsSparse(v);
        if (f.numeric) {
            f.count = mxGetNumberOfElements(v);
            f.data = f.count > 0 ? mxGetPr(v) : nullptr;
        } else {
            f.kind = v ? std::string(mxIsComplex(v) ? "complex " : "") + (mxIsSparse(v) ? "sparse " : "") +
                             mxGetClassName(v)
                       : "no value";
        }
        view.fields.push_back(std::move(f));
    }
    return view;
}

void WarnUnknownFields(const char* module, const ParmView& view, const std::vector<const char*>& keys)
{
    const std::string id = std::string(module) + ":UnknownParameter";
    for (const UnknownField& f : UnknownFields(view, keys))
        mexWarnMsgIdAndTxt(id.c_str(), "%s", UnknownFieldWarning(f).c_str());
}
