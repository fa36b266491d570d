/*
 * Turns the symbolic description of an output into what a host needs to pack it: concrete
 * dimensions, lower-case names for descriptions, and FieldValue views of record members.
 * Dimensions resolves each extent against an OutputSizes, and Elements multiplies the result. The
 * value builders store pointers and copy no array, so a record has to stay alive, and its vectors
 * unresized, while a FieldValue made from it is in use.
 */
#include "model/output_table.h"

#include "model/liquidity_risk_averse_mex_defs.h"

// Extents keep the order of the shape: {Debt, Tfp} with debt 5 and tfp 3 gives {5, 3}. The switch
// has no default, so a new Extent without a case here would silently add no dimension.
std::vector<size_t> Dimensions(const Shape& shape, const OutputSizes& sizes)
{
    std::vector<size_t> dims;
    for (const Extent e : shape.extents) {
        switch (e) {
        case Extent::Debt: dims.push_back(sizes.debt); break;
        case Extent::Mpr: dims.push_back(sizes.mpr); break;
        case Extent::Tfp: dims.push_back(sizes.tfp); break;
        case Extent::Intervals: dims.push_back(sizes.intervals); break;
        case Extent::Passes: dims.push_back(sizes.passes); break;
        case Extent::Quantities: dims.push_back(sizes.quantities); break;
        case Extent::Periods: dims.push_back(sizes.periods); break;
        case Extent::Paths: dims.push_back(sizes.paths); break;
        case Extent::Offsets: dims.push_back(sizes.offsets); break;
        case Extent::Levels: dims.push_back(sizes.levels); break;
        case Extent::Pricings: dims.push_back(sizes.pricings); break;
        }
    }
    return dims;
}

size_t Elements(const Shape& shape, const OutputSizes& sizes)
{
    // Starting at 1 makes a shape without extents count as one element; a single zero size makes
    // the product 0.
    size_t n = 1;
    for (const size_t d : Dimensions(shape, sizes)) n *= d;
    return n;
}

const char* ExtentName(Extent extent)
{
    switch (extent) {
    case Extent::Debt: return "debt";
    case Extent::Mpr: return "mpr";
    case Extent::Tfp: return "tfp";
    case Extent::Intervals: return "intervals";
    case Extent::Passes: return "passes";
    case Extent::Quantities: return "quantities";
    case Extent::Periods: return "periods";
    case Extent::Paths: return "paths";
    case Extent::Offsets: return "offsets";
    case Extent::Levels: return "levels";
    case Extent::Pricings: return "pricings";
    }
    return "";
}

const char* KindName(FieldKind kind)
{
    switch (kind) {
    case FieldKind::Count: return "count";
    case FieldKind::Real: return "real";
    case FieldKind::Flag: return "flag";
    case FieldKind::Text: return "text";
    case FieldKind::Reals: return "reals";
    case FieldKind::Indices: return "indices";
    case FieldKind::Record: return "record";
    case FieldKind::Records: return "records";
    }
    return "";
}

FieldValue Number(double value)
{
    FieldValue v;
    v.number = value;
    return v;
}

FieldValue Text(const char* text)
{
    FieldValue v;
    v.text = text;
    return v;
}

FieldValue Values(const double* values, size_t count)
{
    FieldValue v;
    v.data = values;
    v.count = count;
    return v;
}

FieldValue Values(const std::vector<double>& values) { return Values(values.data(), values.size()); }

FieldValue Values(const std::vector<int32_t>& values)
{
    // `data` is untyped, so the field's kind must be Indices for a host to read these elements as
    // int32_t and not as double.
    FieldValue v;
    v.data = values.data();
    v.count = values.size();
    return v;
}

FieldValue Nested(const OutputTable& table, const void* record)
{
    // `count` and `stride` stay 0 for a single record; NestedList sets them afterwards for a
    // column of records.
    FieldValue v;
    v.data = record;
    v.table = &table;
    return v;
}

std::vector<const char*> FieldNames(const OutputTable& table)
{
    std::vector<const char*> names;
    for (const OutputField& f : table.fields) names.push_back(f.name);
    return names;
}

OutputSizes GridSizes(const Parms& parms)
{
    OutputSizes s;
    // A negative size would wrap to a huge size_t here, so the grid sizes must have been checked
    // before.
    s.debt = static_cast<size_t>(parms.gridsize_b);
    s.mpr = static_cast<size_t>(parms.gridsize_mpr);
    s.tfp = static_cast<size_t>(parms.gridsize_tfp);
    return s;
}
