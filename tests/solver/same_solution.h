// Two solutions the same to the last bit: iterations, every returned array,
// the policy and the final errors.
#pragma once

#include <gtest/gtest.h>

#include "solver/solve.h"

inline void ExpectSameSolution(const Solution& a, const Solution& b)
{
    EXPECT_EQ(a.iter, b.iter);
    for (auto field : {&Solution::CVD, &Solution::CVND, &Solution::qH_ND, &Solution::qL_ND, &Solution::qH_D,
                       &Solution::qL_D, &Solution::defprob, &Solution::defthresh})
        EXPECT_EQ(a.*field, b.*field);
    EXPECT_EQ(a.idx_bchoice, b.idx_bchoice);
    for (auto error : {&Solution::err_qH_ND, &Solution::err_qL_ND, &Solution::err_qH_D, &Solution::err_qL_D,
                       &Solution::err_defprob, &Solution::err_CVD, &Solution::err_CVND})
        EXPECT_EQ(a.*error, b.*error);
}
