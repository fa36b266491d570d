/*
 * Builds the MATLAB structure of an output by walking its table of fields, each of which reads its
 * value from a plain record. pack creates a 1 x 1 structure and has fill set its fields; fill asks
 * value_of for each value, and value_of calls pack or fill again for nested records, so the
 * recursion follows the nesting of the tables. The sizes go down unchanged, and array_of uses them
 * to give arrays their extents.
 */
#include "modules/mex/mex_output.h"

#include <algorithm>
#include <cstdint>
#include <vector>


namespace {

mxArray* pack(const OutputTable& table, const void* record, const OutputSizes& sizes);
void fill(mxArray* s, size_t element, const OutputTable& table, const void* record, const OutputSizes& sizes);

// An array of the field's shape holding the value's numbers, converted to
// double; row-major values are transposed into MATLAB's order.
template <class T>
mxArray* array_of(const Shape& shape, const OutputSizes& sizes, const T* values, size_t count)
{
    const size_t n = Elements(shape, sizes);
    std::vector<mwSize> dims;
    if (shape.layout == Layout::Column)
        dims = {static_cast<mwSize>(n), 1};
    else if (shape.layout == Layout::List)
        dims = {1, static_cast<mwSize>(n)};
    else
        for (const size_t d : Dimensions(shape, sizes)) dims.push_back(static_cast<mwSize>(d));
    mxArray* a = dims.size() == 2 ? mxCreateDoubleMatrix(dims[0], dims[1], mxREAL)
                                  : mxCreateNumericArray(dims.size(), dims.data(), mxDOUBLE_CLASS, mxREAL);
    // An empty array may have no data.
    if (n == 0 || !values) return a;
    double* out = mxGetPr(a);
    // The smaller of the two counts bounds the copy, so neither buffer is overrun; elements beyond
    // `count` keep the zeros the array was created with.
    const size_t copied = std::min(n, count);
    if (shape.layout == Layout::Rows) {
        // Two extents: element (i, j) at i * cols + j in the record.
        const size_t rows = static_cast<size_t>(dims[0]), cols = static_cast<size_t>(dims[1]);
        // With 2 rows and 3 columns, k = 4 is element (1, 1) and goes to out[(4 % 3) * 2 + 4 / 3]
        // = out[3].
        for (size_t k = 0; k < copied; ++k) out[(k % cols) * rows + k / cols] = static_cast<double>(values[k]);
    } else {
        std::transform(values, values + copied, out, [](T x) { return static_cast<double>(x); });
    }
    return a;
}

mxArray* value_of(const OutputField& f, const FieldValue& v, const OutputSizes& sizes)
{
    switch (f.kind) {
    case FieldKind::Count:
    case FieldKind::Real: {
        mxArray* a = mxCreateDoubleMatrix(1, 1, mxREAL);
        *mxGetPr(a) = v.number;
        return a;
    }
    case FieldKind::Flag: return mxCreateLogicalScalar(v.number != 0);
    case FieldKind::Text: return mxCreateString(v.text);
    case FieldKind::Reals: return array_of(f.shape, sizes, static_cast<const double*>(v.data), v.count);
    case FieldKind::Indices: return array_of(f.shape, sizes, static_cast<const int32_t*>(v.data), v.count);
    case FieldKind::Record: return pack(*v.table, v.data, sizes);
    case FieldKind::Records: {
        std::vector<const char*> names = FieldNames(*v.table);
        // A count of 0 gives a 0 x 1 structure array that still carries the field names.
        mxArray* s = mxCreateStructMatrix(v.count, 1, static_cast<int>(names.size()), names.data());
        for (size_t k = 0; k < v.count; ++k) fill(s, k, *v.table, RecordAt(v, k), sizes);
        return s;
    }
    }
    return nullptr;
}

void fill(mxArray* s, size_t element, const OutputTable& table, const void* record, const OutputSizes& sizes)
{
    // mxSetField stores the pointer itself, so each new value then belongs to the structure and is
    // freed with it.
    for (const OutputField& f : table.fields)
        mxSetField(s, static_cast<mwIndex>(element), f.name, value_of(f, f.get(record), sizes));
}

mxArray* pack(const OutputTable& table, const void* record, const OutputSizes& sizes)
{
    std::vector<const char*> names = FieldNames(table);
    mxArray* s = mxCreateStructMatrix(1, 1, static_cast<int>(names.size()), names.data());
    fill(s, 0, table, record, sizes);
    return s;
}

}  // namespace

mxArray* PackOutput(const Output& output) { return pack(*output.table, output.record, output.sizes); }
