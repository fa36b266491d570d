/*
 * Describes the result of the spread decomposition as a table of named fields, each with a
 * function that reads its value from a SpreadDecomposition. The tables are built once and shared,
 * while an Output pairs the main one with a particular result and the sizes of its arrays.
 */
#include "analysis/spread_decomposition_output.h"

#include <vector>

namespace {

const Shape kStates{Layout::Grid, {Extent::Debt, Extent::Mpr, Extent::Tfp}};

// One array field per name of `names`, reading entry k of `member`.
template <size_t N, std::array<std::vector<double>, N> SpreadDecomposition::*Member>
const OutputTable& state_arrays_table(const std::array<const char*, N>& names)
{
    // Each Member has its own static table, and names is read only on the first call, so a given
    // member must come with the same names every time. The readers capture k by value because they
    // outlive the loop.
    static const OutputTable table = [&names] {
        OutputTable t;
        for (size_t k = 0; k < N; ++k)
            t.fields.push_back(Field<SpreadDecomposition>(
                names[k], FieldKind::Reals, kStates, [k](const SpreadDecomposition& d) { return Values((d.*Member)[k]); }));
        return t;
    }();
    return table;
}

}  // namespace

const OutputTable& SpreadDecompositionTable()
{
    using D = SpreadDecomposition;
    static const OutputTable table = [] {
        OutputTable t;
        for (size_t k = 0; k < kSpreadParts; ++k)
            t.fields.push_back(Field<D>(kSpreadPartNames[k], FieldKind::Real, [k](const D& d) { return Number(d.mean[k]); }));
        t.fields.push_back(Field<D>("model_bp", FieldKind::Real, [](const D& d) { return Number(d.model_bp); }));
        t.fields.push_back(Field<D>("state", FieldKind::Record, [](const D& d) {
            return Nested(state_arrays_table<kSpreadParts, &D::state>(kSpreadPartNames), &d);
        }));
        t.fields.push_back(Field<D>("qH", FieldKind::Record, [](const D& d) {
            return Nested(state_arrays_table<kPricings, &D::qH>(kPricingNames), &d);
        }));
        t.fields.push_back(Field<D>("iterations", FieldKind::Reals, {Layout::List, {Extent::Pricings}},
                                    [](const D& d) { return Values(d.iterations); }));
        return t;
    }();
    return table;
}

Output SpreadDecompositionOutput(const Parms& parms, const SpreadDecomposition& d)
{
    // The Output keeps the address of d, so d must outlive it.
    Output out{&SpreadDecompositionTable(), &d, GridSizes(parms)};
    // The iterations field takes its length from this extent, which is set here because it comes
    // from kPricings and not from the calibration.
    out.sizes.pricings = kPricings;
    return out;
}
