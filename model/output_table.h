// The fields of an entry's output structure, written once for every host.
// Each output is a table of fields (name, kind, shape, accessor) in the order
// of the structure; the MEX packer and the Python binding walk the same
// table, and the Python package checks its record classes against it, so a
// field is added, renamed or reshaped in one line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// How a field holds its value, and how the hosts give it.
enum class FieldKind {
    Count,    // a whole number: a double in MATLAB, an int in Python
    Real,     // a double; float in Python
    Flag,     // a logical scalar; bool in Python
    Text,     // a character row; str in Python
    Reals,    // an array of doubles
    Indices,  // an array of int32, given to callers as doubles
    Record,   // a structure of its own table; a dict in Python
    Records,  // a column of structures of one table: n x 1 in MATLAB, a list of dicts in Python
};

// The sizes an array's extents are given in.
enum class Extent : uint8_t { Debt, Mpr, Tfp, Intervals, Passes, Quantities, Periods, Paths, Offsets, Levels, Pricings };

// What the extents stand for in one output: the grids' point counts
// (gridsize_b, gridsize_mpr, gridsize_tfp) and the record's own counts.
struct OutputSizes {
    size_t debt = 0, mpr = 0, tfp = 0;
    size_t intervals = 0;              // the most repaid intervals of a state
    size_t passes = 0, quantities = 0;  // of a convergence record
    size_t periods = 0, paths = 0;      // of simulated paths
    size_t offsets = 0, levels = 0;     // of an event study: its window and its quantiles
    size_t pricings = 0;                // of a spread decomposition
};

// How an array reaches the caller.
enum class Layout {
    Column,  // the extents' product as one column: n x 1 in MATLAB, 1-D in Python
    Grid,    // the extents as dimensions, the first fastest in memory (MATLAB's order)
    Rows,    // the extents as dimensions, the last fastest in memory (C order)
    List,    // a short row: 1 x n in MATLAB, a list in Python
};

struct Shape {
    Layout layout = Layout::Column;
    std::vector<Extent> extents;
};

// The extents of `shape` in `sizes`, and their product.
std::vector<size_t> Dimensions(const Shape& shape, const OutputSizes& sizes);
size_t Elements(const Shape& shape, const OutputSizes& sizes);

// Lower-case names of extents and kinds ("debt", "reals"), for the bindings'
// descriptions of a table.
const char* ExtentName(Extent extent);
const char* KindName(FieldKind kind);

struct OutputTable;

// What an accessor hands a host: the number (Count, Real, Flag), the text,
// or the array at `data` with its `count` elements (double for Reals, int32_t
// for Indices), or the nested record at `data` and its table, or `count`
// records of that table from `data` on, `stride` bytes apart. It points into
// the record the accessor was given.
struct FieldValue {
    double number = 0;
    const char* text = "";
    const void* data = nullptr;
    size_t count = 0;
    size_t stride = 0;
    const OutputTable* table = nullptr;
};

FieldValue Number(double value);
FieldValue Text(const char* text);
FieldValue Values(const std::vector<double>& values);
FieldValue Values(const std::vector<int32_t>& values);
FieldValue Values(const double* values, size_t count);
FieldValue Nested(const OutputTable& table, const void* record);

template <class R>
FieldValue NestedList(const OutputTable& table, const std::vector<R>& records)
{
    FieldValue v = Nested(table, records.data());
    v.count = records.size();
    v.stride = sizeof(R);
    return v;
}

// Record k of a Records value.
inline const void* RecordAt(const FieldValue& v, size_t k)
{
    return static_cast<const char*>(v.data) + k * v.stride;
}

struct OutputField {
    const char* name;
    FieldKind kind;
    Shape shape;  // arrays only
    std::function<FieldValue(const void* record)> get;
};

struct OutputTable {
    std::vector<OutputField> fields;
};

// A field of a table over records of type R.
template <class R>
OutputField Field(const char* name, FieldKind kind, Shape shape, std::function<FieldValue(const R&)> get)
{
    return {name, kind, std::move(shape),
            [get = std::move(get)](const void* record) { return get(*static_cast<const R*>(record)); }};
}

template <class R>
OutputField Field(const char* name, FieldKind kind, std::function<FieldValue(const R&)> get)
{
    return Field<R>(name, kind, Shape{}, std::move(get));
}

// One output ready to pack: its table, its record and the sizes its shapes
// are given in. The record must outlive the packing.
struct Output {
    const OutputTable* table = nullptr;
    const void* record = nullptr;
    OutputSizes sizes;
};

// The names of a table's fields, in order.
std::vector<const char*> FieldNames(const OutputTable& table);

// The grid sizes of a parameter record's grids, the other sizes zero.
struct Parms;
OutputSizes GridSizes(const Parms& parms);
