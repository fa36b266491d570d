// The borrower's problem in one state with the m shock integrated out, by a
// top-down sweep over the shock range.
#pragma once

#include "platform/hostdev.h"

// Writes the value of a borrower in good standing, the payoffs of one bond
// unit to high- and low-valuation holders, the default probability and the
// default threshold of state (iy, impr, ib), given the value of defaulting VD.
LIQ_DEVICE void msd_topdown(double& value, double& payH, double& payL, double& def_prob, double& def_thresh,
                            int iy, int impr, int ib, const double& VD, const double* qH_ND, const double* qL_ND,
                            const double* qH_D, const double* qL_D, const double* CVND, const double* defprob);

// msd_topdown with the sweep stopped after max_passes passes: a sweep that
// needs more writes NaN to all five results. msd_topdown allows
// 2 * GRIDSIZE_B + 2 passes.
LIQ_DEVICE void msd_topdown_limited(double& value, double& payH, double& payL, double& def_prob,
                                    double& def_thresh, int iy, int impr, int ib, const double& VD,
                                    const double* qH_ND, const double* qL_ND, const double* qH_D,
                                    const double* qL_D, const double* CVND, const double* defprob, int max_passes);
