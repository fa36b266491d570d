#include "analysis/analysis_output.h"

#include <string>

namespace {

// One field per moment, in the order of kMomentNames, reading `member`: the
// moments or their standard errors.
void add_moments(OutputTable& table, std::array<double, kMoments> Moments::*member)
{
    for (size_t k = 0; k < kMoments; ++k)
        table.fields.push_back(Field<Moments>(kMomentNames[k], FieldKind::Real,
                                              [k, member](const Moments& m) { return Number((m.*member)[k]); }));
}

const OutputTable& standard_errors_table()
{
    static const OutputTable table = [] {
        OutputTable t;
        add_moments(t, &Moments::se);
        return t;
    }();
    return table;
}

}  // namespace

const OutputTable& DistributionTable()
{
    using D = StationaryDistribution;
    const Shape states{Layout::Grid, {Extent::Debt, Extent::Mpr, Extent::Tfp}};
    static const OutputTable table{{
        Field<D>("good", FieldKind::Reals, states, [](const D& d) { return Values(d.good); }),
        Field<D>("in_default", FieldKind::Reals, states, [](const D& d) { return Values(d.in_default); }),
        Field<D>("method", FieldKind::Text, [](const D& d) { return Text(d.direct ? "sparse LU" : "iteration"); }),
        Field<D>("iterations", FieldKind::Count, [](const D& d) { return Number(d.iterations); }),
        Field<D>("error_estimate", FieldKind::Real, [](const D& d) { return Number(d.error_bound); }),
        Field<D>("tolerance", FieldKind::Real, [](const D&) { return Number(kStationaryTolerance); }),
        Field<D>("recurrent_states", FieldKind::Count,
                 [](const D& d) { return Number(static_cast<double>(d.recurrent_states)); }),
        Field<D>("period", FieldKind::Count, [](const D& d) { return Number(d.period); }),
    }};
    return table;
}

Output DistributionOutput(const Parms& parms, const StationaryDistribution& dist)
{
    return {&DistributionTable(), &dist, GridSizes(parms)};
}

const OutputTable& MomentsTable()
{
    static const OutputTable table = [] {
        OutputTable t;
        add_moments(t, &Moments::value);
        t.fields.push_back(Field<Moments>("se", FieldKind::Record,
                                          [](const Moments& m) { return Nested(standard_errors_table(), &m); }));
        t.fields.push_back(Field<Moments>("source", FieldKind::Text, [](const Moments& m) {
            return Text(m.from_paths ? "paths" : "stationary distribution");
        }));
        t.fields.push_back(
            Field<Moments>("periods", FieldKind::Real, [](const Moments& m) { return Number(m.periods); }));
        return t;
    }();
    return table;
}

Output MomentsOutput(const Moments& moments) { return {&MomentsTable(), &moments, {}}; }

Refusal ComputeMoments(const Parms& parms, const SolutionView& solution, Moments& moments)
{
    Partition part;
    StationaryDistribution dist;
    if (Refusal r = ComputeChain(parms, solution, part, dist)) return r;
    ExactMoments(parms, solution, part, dist, moments);
    return {};
}

Refusal ComputePathMoments(const std::array<PathsField, kPathsFields>& fields, Moments& moments)
{
    PathsView view;
    std::string message;
    if (ReadPaths(fields, view, message)) return RefusalOf("BadPaths", message);
    if (PathMoments(view, moments)) return {"Moments", "Error computing the moments."};
    return {};
}
