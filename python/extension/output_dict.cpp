/*
 * Builds the Python dict of an output record by walking the table that describes it. For each
 * field the table's getter reads the raw value, and the field's kind picks the conversion: scalars
 * become Python numbers or strings, arrays go through a shape-aware wrapper, and nested records
 * recurse with the same sizes and owner. Real arrays stay views into the record unless their
 * layout is a list, whereas index arrays are converted into a buffer of their own. A separate walk
 * over a table, without a record, lists the fields' names, kinds and extents.
 */
#include "python/extension/output_dict.h"

#include <nanobind/ndarray.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace nb = nanobind;

namespace {

// Declared ahead because value_of and pack call each other: a record field may hold further
// records.
nb::dict pack(const OutputTable& table, const void* record, const OutputSizes& sizes, nb::handle owner);

// A numpy array of the field's shape over `data`, which `owner` keeps alive.
nb::object array_of(const Shape& shape, const OutputSizes& sizes, const double* data, nb::handle owner)
{
    std::vector<size_t> dims = Dimensions(shape, sizes);
    auto* values = const_cast<double*>(data);
    switch (shape.layout) {
    case Layout::List: {
        // A list copies its numbers, so it does not depend on the owner.
        nb::list l;
        for (size_t k = 0; k < Elements(shape, sizes); ++k) l.append(data[k]);
        return std::move(l);
    }
    case Layout::Column: {
        const size_t n = Elements(shape, sizes);
        return nb::cast(nb::ndarray<nb::numpy, double>(values, 1, &n, owner));
    }
    case Layout::Rows: return nb::cast(nb::ndarray<nb::numpy, double>(values, dims.size(), dims.data(), owner));
    case Layout::Grid: {
        // MATLAB's order: the first extent fastest.
        std::vector<int64_t> strides(dims.size());
        // Strides count elements, not bytes: extents 3, 4, 5 give 1, 3, 12, so element (i, j, k)
        // lies at i + 3j + 12k.
        int64_t step = 1;
        for (size_t d = 0; d < dims.size(); ++d) {
            strides[d] = step;
            step *= static_cast<int64_t>(dims[d]);
        }
        return nb::cast(nb::ndarray<nb::numpy, double>(values, dims.size(), dims.data(), owner, strides.data()));
    }
    }
    return nb::none();
}

// Index arrays reach the caller as doubles, in an array of their own.
nb::object indices_of(const Shape& shape, const OutputSizes& sizes, const FieldValue& v)
{
    const auto* indices = static_cast<const int32_t*>(v.data);
    auto* doubles = new std::vector<double>(indices, indices + v.count);
    // The capsule takes over the vector and deletes it once the last array over it is gone; for a
    // list layout that is on return, after the numbers were copied.
    const nb::capsule owner(doubles, [](void* p) noexcept { delete static_cast<std::vector<double>*>(p); });
    return array_of(shape, sizes, doubles->data(), owner);
}

nb::object value_of(const OutputField& f, const FieldValue& v, const OutputSizes& sizes, nb::handle owner)
{
    // The arrays are views: one shorter than its shape would be read beyond
    // its end (the tables' tests rule it out).
    if ((f.kind == FieldKind::Reals || f.kind == FieldKind::Indices) && v.count < Elements(f.shape, sizes))
        throw std::logic_error(std::string("field ") + f.name + " holds fewer elements than its shape");
    switch (f.kind) {
    case FieldKind::Count: return nb::int_(static_cast<long long>(v.number));
    case FieldKind::Real: return nb::float_(v.number);
    case FieldKind::Flag: return nb::bool_(v.number != 0);
    case FieldKind::Text: return nb::str(v.text);
    case FieldKind::Reals: return array_of(f.shape, sizes, static_cast<const double*>(v.data), owner);
    case FieldKind::Indices: return indices_of(f.shape, sizes, v);
    case FieldKind::Record: return pack(*v.table, v.data, sizes, owner);
    case FieldKind::Records: {
        nb::list records;
        for (size_t k = 0; k < v.count; ++k) records.append(pack(*v.table, RecordAt(v, k), sizes, owner));
        return std::move(records);
    }
    }
    return nb::none();
}

nb::dict pack(const OutputTable& table, const void* record, const OutputSizes& sizes, nb::handle owner)
{
    nb::dict d;
    for (const OutputField& f : table.fields) d[f.name] = value_of(f, f.get(record), sizes, owner);
    return d;
}

}  // namespace

nb::dict PackOutput(const Output& output, nb::handle owner)
{
    return pack(*output.table, output.record, output.sizes, owner);
}

nb::list DescribeTable(const OutputTable& table)
{
    // Extents are given by name, since their lengths depend on the sizes that come with an output.
    nb::list fields;
    for (const OutputField& f : table.fields) {
        nb::list extents;
        for (const Extent e : f.shape.extents) extents.append(ExtentName(e));
        fields.append(nb::make_tuple(f.name, KindName(f.kind), extents));
    }
    return fields;
}
