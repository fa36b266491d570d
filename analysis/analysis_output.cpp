/*
 * Describes distributions and moments to the hosts as tables of named fields, and runs the
 * computations that fill the records those tables read. Each table is a function-local static,
 * built on first use and shared by later calls. An Output joins a table to the address of a
 * record, so the record must outlive the Output. The Compute functions fill the caller's record
 * and return an empty Refusal on success; only then is the record fit to be wrapped. The tables of
 * standard errors and of sample statistics are nested fields that read the same record as their
 * parent.
 */
#include "analysis/analysis_output.h"

#include <string>
#include <utility>

#include "solver/solution_check.h"

namespace {

// One field per moment, in the order of kMomentNames, reading `member`: the
// moments or their standard errors.
void add_moments(OutputTable& table, std::array<double, kMoments> Moments::*member)
{
    // The getter runs long after this loop has ended, so it captures `k` and `member` by value;
    // references would dangle.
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
    // The grid fields carry only symbolic extents, whose sizes come with each Output, so one
    // static table serves every grid. The tolerance getter ignores its record because the
    // tolerance is a constant.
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
    // `parms` must be those the distribution was computed with, or the sizes would not match the
    // lengths of its arrays.
    return {&DistributionTable(), &dist, GridSizes(parms)};
}

const OutputTable& MomentsTable()
{
    // PathMomentsTable copies this field list, so a field added, renamed or moved here changes
    // there too.
    static const OutputTable table = [] {
        OutputTable t;
        add_moments(t, &Moments::value);
        for (size_t k = 0; k < kEdgeMasses; ++k)
            t.fields.push_back(Field<Moments>(kEdgeMassNames[k], FieldKind::Real,
                                              [k](const Moments& m) { return Number(m.edge_mass[k]); }));
        // Passes the whole record, not `m.se`: the nested getters take a Moments and pick out `se`
        // themselves.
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

namespace {

Refusal moments_failed() { return {"Moments", "Error computing the moments."}; }

}  // namespace

Refusal ComputeMoments(const Parms& parms, const SolutionView& solution, Moments& moments)
{
    Partition part;
    StationaryDistribution dist;
    // The chain and the distribution are scratch for this call. A refusal here returns before
    // `moments` is touched.
    if (Refusal r = ComputeChain(parms, solution, part, dist)) return r;
    if (ExactMoments(parms, solution, part, dist, moments)) return FailureOrInterrupt(moments_failed());
    return {};
}

namespace {

// One field per moment of the samples, reading `Member`.
template <std::array<double, kSampleMoments> SampleMoments::*Member>
const OutputTable& sample_statistic_table()
{
    // `Member` is a template argument so that each statistic has its own static table. As a
    // run-time argument all five would share one static, fixed to the member of the first call.
    static const OutputTable table = [] {
        OutputTable t;
        for (size_t k = 0; k < kSampleMoments; ++k)
            t.fields.push_back(Field<SampleMoments>(kSampleMomentNames[k], FieldKind::Real,
                                                    [k](const SampleMoments& s) { return Number((s.*Member)[k]); }));
        return t;
    }();
    return table;
}

}  // namespace

const OutputTable& SampleMomentsTable()
{
    using S = SampleMoments;
    static const OutputTable table = [] {
        OutputTable t{{
            Field<S>("sample_length", FieldKind::Count, [](const S& s) { return Number(s.options.sample_length); }),
            Field<S>("detrend", FieldKind::Text, [](const S& s) { return Text(DetrendName(s.options.detrend)); }),
            Field<S>("hp_lambda", FieldKind::Real, [](const S& s) { return Number(s.options.hp_lambda); }),
            Field<S>("exclude_after_reentry", FieldKind::Count,
                     [](const S& s) { return Number(s.options.exclude_after_reentry); }),
            Field<S>("samples", FieldKind::Count, [](const S& s) { return Number(static_cast<double>(s.samples)); }),
        }};
        // The addresses stay valid in the getters because each nested table is itself a static.
        const std::pair<const char*, const OutputTable*> statistics[] = {
            {"count", &sample_statistic_table<&S::count>()},
            {"mean", &sample_statistic_table<&S::mean>()},
            {"median", &sample_statistic_table<&S::median>()},
            {"sd", &sample_statistic_table<&S::sd>()},
            {"se", &sample_statistic_table<&S::se>()}};
        // The init-capture copies the pointer under a new name, since a structured binding cannot
        // be captured directly before C++20.
        for (const auto& [name, nested] : statistics)
            t.fields.push_back(Field<S>(name, FieldKind::Record, [n = nested](const S& s) { return Nested(*n, &s); }));
        return t;
    }();
    return table;
}

const OutputTable& PathMomentsTable()
{
    using R = PathMomentsRecord;
    // A copied getter expects a Moments, so the wrapper gives it the address of the record's
    // `moments` member instead of the record. It holds its own copy of the getter.
    static const OutputTable table = [] {
        OutputTable t;
        // MomentsTable's fields, over the record's moments.
        for (const OutputField& f : MomentsTable().fields)
            t.fields.push_back({f.name, f.kind, f.shape,
                                [get = f.get](const void* r) { return get(&static_cast<const R*>(r)->moments); }});
        t.fields.push_back(
            Field<R>("samples", FieldKind::Record, [](const R& r) { return Nested(SampleMomentsTable(), &r.samples); }));
        return t;
    }();
    return table;
}

Output PathMomentsOutput(const PathMomentsRecord& record) { return {&PathMomentsTable(), &record, {}}; }

Refusal ComputePathMoments(const Parms& parms, const SolutionView& solution,
                           const std::array<PathsField, kPathsFields>& fields, const std::vector<PathOption>& options,
                           PathMomentsRecord& record)
{
    SampleOptions sample_options;
    std::string message;
    // The options are read first, so a bad one is refused before the paths or the solution are
    // looked at.
    if (ReadSampleOptions(options, sample_options, message)) return RefusalOf("BadOption", message);
    PathsView view;
    if (Refusal r = ReadPathsOf(parms, fields, view)) return r;
    if (Refusal r = CheckSolution(parms, solution, 0, moments_failed())) return r;
    // The sample moments are skipped when the path moments fail. After a refusal here the record
    // may be partly filled and must not be output.
    if (PathMoments(parms, view, record.moments) ||
        ComputeSampleMoments(parms, view, sample_options, record.samples))
        return FailureOrInterrupt(moments_failed());
    return {};
}
