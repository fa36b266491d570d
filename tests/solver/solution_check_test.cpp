// Whether a result is a solution of the parameters an analysis is given: one
// solver pass from it within ten times the tolerances (or its own last change
// when it did not converge), on small solved models.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "modules/mex/mex_parameters.h"
#include "parameter_structs.h"
#include "read_parms.h"
#include "solver/solution_check.h"
#include "solver/solve.h"

namespace {

testmex::Array small_with(const char* key = nullptr, double value = 0)
{
    testmex::Array s = fixtures::small_struct();
    if (key) fixtures::set_scalar(s, key, value);
    return s;
}

Solution solved(const testmex::Array& s)
{
    Solution out;
    std::string failure;
    EXPECT_NE(SolveFromView(ViewOfStruct(s.get()), 0, 0, out, failure), SolveOutcome::ReadFailed);
    return out;
}

const Refusal kFailed{"Policy", "Error computing the policy."};

class SolutionCheck : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        converged_ = solved(small_with());
        rough_ = solved(small_with("maxiters", 300));
    }
    static Solution converged_, rough_;
};

Solution SolutionCheck::converged_;
Solution SolutionCheck::rough_;

// The analyses' parameters, and whether the check takes the converged result
// or the one stopped after 301 passes (its changes still 1e-3 to 3e-2).
struct CheckCase {
    const char* name;
    const char* key;  // null: the parameters of the solve
    double value;
    bool rough;
    const char* refused;  // the quantity the message names, or null when accepted
};

TEST_F(SolutionCheck, AcceptsTheSolutionsOfItsParametersAndRefusesOthers)
{
    const CheckCase cases[] = {
        {"its own converged solution", nullptr, 0, false, nullptr},
        {"a stricter errtolQ than it met", "errtolQ", 1e-9, false, nullptr},
        {"another iteration limit", "maxiters", 7, false, nullptr},
        {"its own unconverged solution", "maxiters", 300, true, nullptr},
        {"r 0.02 for 0.01", "r", 0.02, false, "qH_ND"},
        {"rra 5 for 2", "rra", 5, false, "CVND"},
        {"bmax 2 for 1.5", "bmax", 2, false, "CVND"},
        {"rra 5 for an unconverged 2", "rra", 5, true, "CVD"},
    };
    for (const CheckCase& c : cases) {
        const Parms parms = fixtures::read(small_with(c.key, c.value));
        const Solution& s = c.rough ? rough_ : converged_;
        const Refusal r = CheckSolution(parms, ViewOfSolution(s), 0, kFailed);
        if (!c.refused) {
            EXPECT_FALSE(r) << c.name << ": " << r.message;
            continue;
        }
        EXPECT_EQ(r.mnemonic, "NotSolution") << c.name;
        EXPECT_EQ(r.message.rfind(std::string("Input[1] is not a solution of these parameters: one pass of the solver "
                                              "from it changes ") + c.refused + " by ", 0), 0u)
            << c.name << ": " << r.message;
        EXPECT_NE(r.message.find("more than 10 times the larger of"), std::string::npos) << r.message;
    }
}

// The quantities the solve did not settle bound the check by their own last
// change: a result that says it is far from converged is taken as such.
TEST_F(SolutionCheck, BoundsAnUnconvergedResultByTheChangeItReports)
{
    const Parms parms = fixtures::read(small_with("maxiters", 300));
    SolutionView v = ViewOfSolution(rough_);
    ASSERT_FALSE(CheckSolution(parms, v, 0, kFailed));
    v.err_CVND = v.err_CVD = parms.errtolV;  // as if the value functions had settled
    const Refusal r = CheckSolution(parms, v, 0, kFailed);
    EXPECT_EQ(r.mnemonic, "NotSolution");
    EXPECT_NE(r.message.find("changes CVND by"), std::string::npos) << r.message;
}

TEST_F(SolutionCheck, ADeviceThatFailsIsTheAnalysisOwnFailure)
{
    const Parms parms = fixtures::read(small_with());
    const Refusal r = CheckSolution(parms, ViewOfSolution(converged_), 1, kFailed);
    EXPECT_EQ(r.mnemonic, "Policy");
    EXPECT_EQ(r.message, kFailed.message);
}

}  // namespace
