/*
 * Describes an EventStudy field by field for the output tables, and runs the study from the host's
 * fields. The tables are built on first use and shared by later calls; their lambdas read the
 * study handed to them. EventStudyOutput stores the study's address, so the study must outlive the
 * output.
 */
#include "analysis/event_study_output.h"

#include <cmath>
#include <utility>
#include <vector>

namespace {

// Series is a template argument, so the lambdas need no capture and each series gets its own
// static table.
template <size_t Series>
const OutputTable& event_series_table()
{
    using E = EventStudy;
    const Shape offsets{Layout::Column, {Extent::Offsets}};
    static const OutputTable table{{
        Field<E>("mean", FieldKind::Reals, offsets, [](const E& e) { return Values(e.series[Series].mean); }),
        Field<E>("quantiles", FieldKind::Reals, {Layout::Grid, {Extent::Offsets, Extent::Levels}},
                 [](const E& e) { return Values(e.series[Series].quantiles); }),
        Field<E>("count", FieldKind::Reals, offsets, [](const E& e) { return Values(e.series[Series].count); }),
    }};
    return table;
}

// The comma fold appends from left to right, so the records follow the order of kEventSeriesNames.
template <size_t... S>
void add_event_series(OutputTable& t, std::index_sequence<S...>)
{
    (t.fields.push_back(Field<EventStudy>(kEventSeriesNames[S], FieldKind::Record,
                                          [](const EventStudy& e) { return Nested(event_series_table<S>(), &e); })),
     ...);
}

}  // namespace

const OutputTable& EventSeriesTable() { return event_series_table<0>(); }

const OutputTable& EventStudyTable()
{
    using E = EventStudy;
    static const OutputTable table = [] {
        // Static, so that a lambda without captures can use it after this initialiser returns.
        static const std::vector<double> levels(kEventQuantileLevels.begin(), kEventQuantileLevels.end());
        OutputTable t{{
            Field<E>("window", FieldKind::Count, [](const E& e) { return Number(e.window); }),
            Field<E>("events", FieldKind::Count, [](const E& e) { return Number(static_cast<double>(e.events)); }),
            Field<E>("offset", FieldKind::Reals, {Layout::Column, {Extent::Offsets}},
                     [](const E& e) { return Values(e.offset); }),
            Field<E>("quantile_levels", FieldKind::Reals, {Layout::List, {Extent::Levels}},
                     [](const E&) { return Values(levels); }),
        }};
        add_event_series(t, std::make_index_sequence<kEventSeries>());
        return t;
    }();
    return table;
}

Output EventStudyOutput(const EventStudy& study)
{
    Output out{&EventStudyTable(), &study, {}};
    out.sizes.offsets = study.offset.size();
    out.sizes.levels = kEventQuantiles;
    return out;
}

Refusal ComputeEventStudyOf(const Parms& parms, const std::array<PathsField, kPathsFields>& fields, double window,
                            EventStudy& study)
{
    // The negated condition also refuses NaN, for which each comparison is false; 2.5 fails the
    // floor test. It must precede the cast to int below.
    if (!(window >= 0 && window <= kMaxEventWindow && window == std::floor(window)))
        return {"BadWindow", "Input[3] must be a whole number of periods from 0 to 1000."};
    PathsView view;
    // The view points into the host's arrays without copying, so they must stay in place until the
    // study is computed.
    if (Refusal r = ReadPathsOf(parms, fields, view)) return r;
    if (ComputeEventStudy(view, static_cast<int>(window), study))
        return {"EventStudy", "Error computing the event study."};
    return {};
}
