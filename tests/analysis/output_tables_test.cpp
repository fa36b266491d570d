// The output tables every host packs from, on a solved small model: each
// array holds the elements its shape gives in the output's sizes, a
// structure's field names are distinct (a host cannot build one otherwise),
// and the result as its table gives it reads back as a result of its
// parameters, which is what the analysis entries take.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "analysis/analysis_output.h"
#include "model/grids_output.h"
#include "model/solution_view.h"
#include "modules/mex/mex_parameters.h"
#include "parameter_structs.h"
#include "solver/simulate_output.h"
#include "solver/solve.h"
#include "solver/solve_output.h"
#include "solver/strategies/strategy.h"

namespace {

// The result's fields as its table gives them, as a host hands them back:
// index arrays as doubles.
struct ResultFields {
    std::vector<std::vector<double>> arrays;
    ParmView view;
};

void view_result(const Output& out, ResultFields& r)
{
    r.view.has_element = true;
    r.arrays.reserve(out.table->fields.size());
    for (const OutputField& f : out.table->fields) {
        const FieldValue v = f.get(out.record);
        if (f.kind == FieldKind::Count || f.kind == FieldKind::Real) {
            r.arrays.push_back({v.number});
        } else if (f.kind == FieldKind::Indices) {
            const auto* p = static_cast<const int32_t*>(v.data);
            r.arrays.emplace_back(p, p + v.count);
        } else {
            const auto* p = static_cast<const double*>(v.data);
            r.arrays.emplace_back(p, p + v.count);
        }
        r.view.fields.push_back({f.name, true, r.arrays.back().size(), r.arrays.back().data()});
    }
}

class OutputTables : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        testmex::Array s = fixtures::small_struct();
        std::string failure;
        ASSERT_EQ(SolveWithStrategy(ViewOfStruct(s.get()), 0, 0, StrategyOptions(), solution_, failure),
                  SolveOutcome::Solved)
            << failure;
        view_result(SolutionOutput(solution_), result_);
        std::string warning;
        ASSERT_FALSE(ReadAnalysisInput(ViewOfStruct(s.get()), result_.view, parms_, view_, warning));
        ASSERT_EQ(warning, "");
        ASSERT_FALSE(ComputePolicy(parms_, view_, policy_));
        Partition part;
        ASSERT_FALSE(ComputeChain(parms_, view_, part, dist_));
        ASSERT_FALSE(ComputeMoments(parms_, view_, moments_));
    }

    static Solution solution_;
    static ResultFields result_;
    static Parms parms_;
    static SolutionView view_;
    static PolicyTables policy_;
    static StationaryDistribution dist_;
    static Moments moments_;
};

Solution OutputTables::solution_;
ResultFields OutputTables::result_;
Parms OutputTables::parms_;
SolutionView OutputTables::view_;
PolicyTables OutputTables::policy_;
StationaryDistribution OutputTables::dist_;
Moments OutputTables::moments_;

void expect_shapes(const OutputTable& table, const void* record, const OutputSizes& sizes, const std::string& path)
{
    std::set<std::string> names;
    for (const OutputField& f : table.fields) {
        const std::string name = path + "." + f.name;
        EXPECT_TRUE(names.insert(f.name).second) << name << " twice";
        const FieldValue v = f.get(record);
        if (f.kind == FieldKind::Record) {
            ASSERT_NE(v.table, nullptr) << name;
            expect_shapes(*v.table, v.data, sizes, name);
        } else if (f.kind == FieldKind::Records) {
            ASSERT_NE(v.table, nullptr) << name;
            EXPECT_GT(v.count, 0u) << name;
            for (size_t k = 0; k < v.count; ++k)
                expect_shapes(*v.table, RecordAt(v, k), sizes, name + "(" + std::to_string(k + 1) + ")");
        } else if (f.kind == FieldKind::Reals || f.kind == FieldKind::Indices) {
            EXPECT_EQ(v.count, Elements(f.shape, sizes)) << name;
            EXPECT_GT(v.count, 0u) << name;
        } else {
            EXPECT_TRUE(f.shape.extents.empty()) << name << " is a scalar with a shape";
        }
    }
}

TEST_F(OutputTables, ArraysHoldTheElementsOfTheirShapes)
{
    const struct {
        const char* name;
        Output output;
    } outputs[] = {
        {"solution", SolutionOutput(solution_)},
        {"info", ConvergenceOutput(solution_)},
        {"grids", GridsOutput(parms_)},
        {"policy", PolicyOutput(parms_, policy_)},
        {"distribution", DistributionOutput(parms_, dist_)},
        {"moments", MomentsOutput(moments_)},
    };
    ASSERT_GT(policy_.intervals, 0u);
    ASSERT_GT(solution_.info.error_history.size(), 1u);
    for (const auto& o : outputs) expect_shapes(*o.output.table, o.output.record, o.output.sizes, o.name);
}

TEST_F(OutputTables, TheResultReadsBackAsAResultOfItsParameters)
{
    // The reader took every field from the table's arrays (see the suite's
    // set-up); what it read is the solve's own.
    EXPECT_EQ(view_.iter, solution_.iter);
    EXPECT_EQ(view_.err_CVND, solution_.err_CVND);
    EXPECT_EQ(view_.qL_D, result_.view.find("qL_D")->data);
    for (size_t i = 0; i < solution_.idx_bchoice.size(); ++i)
        ASSERT_EQ(view_.idx_bchoice[i], solution_.idx_bchoice[i]) << i;
    // Another grid's parameters refuse it, with the analysis entries' refusal.
    testmex::Array other = fixtures::small_struct();
    fixtures::set_scalar(other, "gridsize_b", 13);
    Parms parms;
    SolutionView view;
    std::string warning;
    const Refusal r = ReadAnalysisInput(ViewOfStruct(other.get()), result_.view, parms, view, warning);
    EXPECT_EQ(r.mnemonic, "BadSolution");
    EXPECT_EQ(r.message, "Input[1] is not a runLiquidityVfi result of these parameters.");
}

}  // namespace
