// Small solved models for the tests of the analyses that need a real
// solution: the baseline on a 5 x nmpr x 12 grid with some keys changed,
// solved once per calibration and kept for the test program's life.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "modules/mex/mex_parameters.h"
#include "parameter_structs.h"
#include "solver/solve.h"

namespace solved {

struct Model {
    Solution solution;
    SolutionView view;
};

using Changes = std::vector<std::pair<std::string, double>>;

// The solution of small_struct() with `changes`; fails the test when the
// solve does not converge.
inline const Model& model(const Changes& changes)
{
    static std::map<Changes, std::unique_ptr<Model>> solved;
    std::unique_ptr<Model>& m = solved[changes];
    if (m) return *m;
    m = std::make_unique<Model>();
    testmex::Array s = fixtures::small_struct();
    for (const auto& [key, value] : changes) fixtures::set_scalar(s, key.c_str(), value);
    std::string failure;
    EXPECT_EQ(SolveFromView(ViewOfStruct(s.get()), 0, 0, m->solution, failure), SolveOutcome::Solved) << failure;
    const Solution& r = m->solution;
    EXPECT_EQ(r.info.stop, StopReason::Converged);
    m->view = ViewOfSolution(r);
    return *m;
}

}  // namespace solved
