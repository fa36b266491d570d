/*
 * Describes a solve's result as tables of named fields, each with a kind, a shape where it is an
 * array, and a function that reads its value from the record. SolutionOutput and ConvergenceOutput
 * pair such a table with the address of the Solution and the sizes its extents stand for, so the
 * Solution must outlive the Output. Smaller tables describe the nested records: the largest
 * changes, the cycle and the steps of a route. Each table is built on the first call of its
 * function and shared from then on.
 */
#include "solver/solve_output.h"

#include <cstddef>

#include "solver/strategies/strategy.h"

namespace {

using E = Extent;
// The error history is read as one array of passes x quantities.
static_assert(sizeof(PassErrorRow) == kQuantities * sizeof(double), "a row of errors is its seven doubles");
// Debt varies fastest, then mpr, then TFP, the order in which the solution check takes a state
// number apart. With 5 debt and 2 mpr points, 0-based state 13 is debt 13 % 5 = 3, mpr (13 / 5) %
// 2 = 0 and TFP 13 / 10 = 1.
const Shape kStates{Layout::Column, {E::Debt, E::Mpr, E::Tfp}};

OutputField error(const char* name, double Solution::*member)
{
    // The member pointer is captured by value because the getter lives on in a static table, long
    // after this call's arguments are gone.
    return Field<Solution>(name, FieldKind::Real, [member](const Solution& s) { return Number(s.*member); });
}

OutputField states(const char* name, std::vector<double> Solution::*member)
{
    return Field<Solution>(name, FieldKind::Reals, kStates, [member](const Solution& s) { return Values(s.*member); });
}

// Reads from the Parms inside the Solution, so what is returned are the grids and matrices of the
// very record that was solved. The extents must multiply to the length of the member's vector.
OutputField grid(const char* name, std::vector<double> Parms::*member, std::vector<Extent> extents)
{
    return Field<Solution>(name, FieldKind::Reals, {Layout::Column, std::move(extents)},
                           [member](const Solution& s) { return Values(s.parms.*member); });
}

// Where one quantity changed most in the last pass (1-based state and
// indices, as MATLAB counts).
const OutputTable& largest_change_table()
{
    using L = LargestChange;
    // For 0-based indices only: state 0 is reported as 1. The above_tolerance field is a plain
    // number and is therefore built without this helper, which would add one to it.
    auto count = [](const char* name, int L::*member) {
        return Field<L>(name, FieldKind::Count, [member](const L& c) { return Number(c.*member + 1.0); });
    };
    auto real = [](const char* name, double L::*member) {
        return Field<L>(name, FieldKind::Real, [member](const L& c) { return Number(c.*member); });
    };
    static const OutputTable table{{
        real("change", &L::change),
        real("tolerance", &L::tolerance),
        count("state", &L::state),
        count("debt_index", &L::ib),
        count("mpr_index", &L::impr),
        count("tfp_index", &L::iy),
        real("debt", &L::debt),
        real("mpr", &L::mpr),
        real("tfp", &L::tfp),
        Field<L>("above_tolerance", FieldKind::Count, [](const L& c) { return Number(c.above_tolerance); }),
    }};
    return table;
}

// One field per quantity, in the order of the result's error fields.
const OutputTable& largest_changes_table()
{
    // The fields come from a loop, so a lambda called on the spot builds the table once. Each
    // getter captures q by value, since the loop variable no longer exists when the getter runs.
    static const OutputTable table = [] {
        OutputTable t;
        for (int q = 0; q < kQuantities; ++q)
            t.fields.push_back(Field<ConvergenceInfo>(kQuantityNames[q], FieldKind::Record,
                                                      [q](const ConvergenceInfo& info) {
                                                          // Every quantity shares one nested table; only the
                                                          // address differs, picking that quantity's element
                                                          // of info.largest.
                                                          return Nested(largest_change_table(),
                                                                        &info.largest[static_cast<size_t>(q)]);
                                                      }));
        return t;
    }();
    return table;
}

const OutputTable& cycle_table()
{
    using C = CycleDiagnosis;
    // One value per quantity. The length behind this extent is the sizes.quantities that
    // ConvergenceOutput sets.
    const Shape row{Layout::List, {E::Quantities}};
    static const OutputTable table{{
        Field<C>("found", FieldKind::Flag, [](const C& c) { return Number(c.found); }),
        Field<C>("period", FieldKind::Count, [](const C& c) { return Number(c.period); }),
        Field<C>("window", FieldKind::Count, [](const C& c) { return Number(c.window); }),
        Field<C>("low", FieldKind::Reals, row, [](const C& c) { return Values(c.low.data(), c.low.size()); }),
        Field<C>("high", FieldKind::Reals, row, [](const C& c) { return Values(c.high.data(), c.high.size()); }),
    }};
    return table;
}

// One solve of a strategy's route.
const OutputTable& route_table()
{
    using R = RouteStep;
    auto text = [](const char* name, std::string R::*member) {
        // The characters belong to the string inside the RouteStep, so the route must not change
        // while an output of it is being read.
        return Field<R>(name, FieldKind::Text, [member](const R& r) { return Text((r.*member).c_str()); });
    };
    static const OutputTable table{{
        text("purpose", &R::purpose),
        text("moved", &R::moved),
        text("start", &R::start),
        Field<R>("iterations", FieldKind::Count, [](const R& r) { return Number(r.iterations); }),
        Field<R>("converged", FieldKind::Flag, [](const R& r) { return Number(r.converged); }),
        Field<R>("seconds", FieldKind::Real, [](const R& r) { return Number(r.seconds); }),
    }};
    return table;
}

}  // namespace

const OutputTable& SolutionTable()
{
    using S = Solution;
    // The order of the entries is the order of the table's fields. The state arrays share kStates,
    // while the grids and matrices name their own extents: with 21 TFP and 3 mpr points,
    // prob_RN_y_mpr_ynext has 21 x 3 x 21 = 1323 elements.
    static const OutputTable table{{
        Field<S>("iter", FieldKind::Count, [](const S& s) { return Number(s.iter); }),
        error("err_qH_ND", &S::err_qH_ND),
        error("err_qL_ND", &S::err_qL_ND),
        error("err_qH_D", &S::err_qH_D),
        error("err_qL_D", &S::err_qL_D),
        error("err_defprob", &S::err_defprob),
        error("err_CVD", &S::err_CVD),
        error("err_CVND", &S::err_CVND),
        states("CVD", &S::CVD),
        states("CVND", &S::CVND),
        states("qH_ND", &S::qH_ND),
        states("qL_ND", &S::qL_ND),
        states("qH_D", &S::qH_D),
        states("qL_D", &S::qL_D),
        states("defprob", &S::defprob),
        states("defthresh", &S::defthresh),
        // 0-based debt points, -1 where no choice is feasible.
        Field<S>("idx_bchoice", FieldKind::Indices, kStates, [](const S& s) { return Values(s.idx_bchoice); }),
        grid("prob_y", &Parms::P_y, {E::Tfp, E::Tfp}),
        grid("prob_mpr", &Parms::P_mpr, {E::Mpr, E::Mpr}),
        grid("prob_RN_y_mpr_ynext", &Parms::Q_y_mpr_ynext, {E::Tfp, E::Mpr, E::Tfp}),
        grid("grid_y_nd", &Parms::grid_y_nd, {E::Tfp}),
        grid("grid_y_d", &Parms::grid_y_d, {E::Tfp}),
        grid("grid_mpr", &Parms::grid_mpr, {E::Mpr}),
    }};
    return table;
}

const OutputTable& ConvergenceTable()
{
    using S = Solution;
    // The getters take the whole Solution because the fields draw on both its info and its report:
    // the loop's own record and the strategy's route.
    static const OutputTable table{{
        Field<S>("converged", FieldKind::Flag, [](const S& s) { return Number(ResultConverged(s)); }),
        Field<S>("stop_reason", FieldKind::Text, [](const S& s) { return Text(StopReasonName(s.info.stop)); }),
        Field<S>("iterations", FieldKind::Count, [](const S& s) { return Number(s.info.iterations); }),
        Field<S>("seconds", FieldKind::Real, [](const S& s) { return Number(s.info.seconds); }),
        // One row per pass, in the order of the result's error fields.
        Field<S>("error_history", FieldKind::Reals, {Layout::Rows, {E::Passes, E::Quantities}},
                 [](const S& s) {
                     const std::vector<PassErrorRow>& h = s.info.error_history;
                     // The vector holds its rows back to back and each row is exactly its doubles,
                     // as asserted at the top, so the first row's address serves for the whole
                     // history: 3 passes read as 21 numbers. An empty history has no front(),
                     // hence the null pointer with length 0.
                     return Values(h.empty() ? nullptr : h.front().data(), h.size() * kQuantities);
                 }),
        Field<S>("farthest", FieldKind::Text,
                 [](const S& s) { return Text(kQuantityNames[FarthestQuantity(s.info)]); }),
        Field<S>("largest_change", FieldKind::Record,
                 [](const S& s) { return Nested(largest_changes_table(), &s.info); }),
        Field<S>("cycle", FieldKind::Record, [](const S& s) { return Nested(cycle_table(), &s.info.cycle); }),
        Field<S>("strategy", FieldKind::Text, [](const S& s) { return Text(StrategyName(s.report.strategy)); }),
        Field<S>("route", FieldKind::Records, [](const S& s) { return NestedList(route_table(), s.report.route); }),
        Field<S>("plain_converged", FieldKind::Flag, [](const S& s) { return Number(s.report.plain_converged); }),
    }};
    return table;
}

// The table is static but the solution is held by address, so a temporary Solution must not be
// passed here. GridSizes supplies the debt, mpr and TFP lengths that the shapes refer to.
Output SolutionOutput(const Solution& solution) { return {&SolutionTable(), &solution, GridSizes(solution.parms)}; }

Output ConvergenceOutput(const Solution& solution)
{
    // The sizes start empty and only two are filled in, because the shapes in this table and its
    // nested ones use no extents but passes and quantities. A new field shaped by the grid would
    // need the grid's sizes here as well.
    Output out{&ConvergenceTable(), &solution, {}};
    out.sizes.passes = solution.info.error_history.size();
    out.sizes.quantities = kQuantities;
    return out;
}
