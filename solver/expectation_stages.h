// The stages of a pass that follow the borrower's payoffs: the expectations
// over the next mpr and TFP points (vfi_update1), the gathers at the re-entry
// debt point (vfi_interpolate) and the default-state quantities
// (vfi_update2), over the arrays of one solve. The Bellman step's pass and
// the prices of a policy held fixed run the same four. (Named bodies rather
// than lambdas: a device lambda cannot live in a function that returns the
// stages.)
#pragma once

#include <utility>

#include "platform/device_launch.h"
#include "platform/hostdev.h"
#include "solver/kernels/vfi_interpolate.h"
#include "solver/kernels/vfi_update1.h"
#include "solver/kernels/vfi_update2.h"
#include "solver/model_constants.h"
#include "solver/state_arrays.h"

struct MprSumsBody {
    ModelConstantsRef mc;
    const double *P_mpr, *VD, *VND, *payH_ND, *payL_ND, *defprob_now, *qH_D, *qL_D;
    MprSums sums;
    LIQ_DEVICE void operator()(int t, int count) const
    {
        vfi_update1_mpr_sums(mc, t, count, P_mpr, sums, VD, VND, payH_ND, payL_ND, defprob_now, qH_D, qL_D);
    }
};

struct ExpectationsBody {
    ModelConstantsRef mc;
    const double *P_y, *Q_y_mpr_ynext;
    double *EVD, *CVND_new, *qH_ND_new, *qL_ND_new, *EqH_D, *EqL_D, *defprob_new;
    MprSums sums;
    LIQ_DEVICE void operator()(int t, int count) const
    {
        vfi_update1(mc, t, count, P_y, Q_y_mpr_ynext, EVD, CVND_new, qH_ND_new, qL_ND_new, EqH_D, EqL_D, defprob_new,
                    sums);
    }
};

struct ReentryBody {
    ModelConstantsRef mc;
    double *CVND_reenter, *qH_ND_reenter, *qL_ND_reenter;
    const double *CVND_new, *qH_ND_new, *qL_ND_new;
    LIQ_DEVICE void operator()(int t) const
    {
        vfi_interpolate(mc, t, CVND_reenter, qH_ND_reenter, qL_ND_reenter, CVND_new, qH_ND_new, qL_ND_new);
    }
};

struct DefaultStateBody {
    ModelConstantsRef mc;
    double* CVD_new;
    const double *EVD, *CVND_reenter;
    double *qH_D_new, *qL_D_new;
    const double *EqH_D, *EqL_D, *qH_ND_reenter, *qL_ND_reenter;
    LIQ_DEVICE void operator()(int t) const
    {
        vfi_update2(mc, t, CVD_new, EVD, CVND_reenter, qH_D_new, qL_D_new, EqH_D, EqL_D, qH_ND_reenter,
                    qL_ND_reenter);
    }
};

struct ExpectationStages {
    device::Rows<MprSumsBody> mpr_sums;
    device::Rows<ExpectationsBody> expectations;
    device::Stage<ReentryBody> reentry;
    device::Stage<DefaultStateBody> default_state;

    // The stage after the mpr sums: for each row the TFP sums, the re-entry
    // lookup, the default update and `tail` (per-state bodies that replace
    // the iterated arrays by the fresh ones and leave the changes), then the
    // maxima of the changes.
    template <class... Tail>
    device::RowStage<ExpectationsBody, device::Stage<ReentryBody>, device::Stage<DefaultStateBody>,
                     device::Fused<Tail...>>
    row_stage(device::Maxima maxima, Tail... tail) const
    {
        return device::row_stage("row stage (vfi_update1 to the maxima)", expectations, std::move(maxima),
                                 reentry, default_state,
                                 device::fused("update_compute_errors", expectations.count, tail...));
    }
};

// Reads VD, VND, payH_ND, payL_ND, defprob_now and the prices in default of
// `a`; writes its fresh arrays (EVD, CVND_new, qH_ND_new, ..., qL_D_new), with
// the constants `mc` of the solve, on a grid of n states in rows of nb debt
// points, nmpr rows to a TFP point.
inline ExpectationStages MakeExpectationStages(ModelConstantsRef mc, const StateArrays& a, int n, int nb, int nmpr)
{
    const MprSums sums{a.sum_VD.get(),      a.sum_VND.get(),          a.sum_defprob_now.get(), a.sum_payH_ND.get(),
                       a.sum_payL_ND.get(), a.sum_high_default.get(), a.sum_low_default.get()};
    return {
        device::rows("vfi_update1_mpr_sums", n, nb, kRowRun, n / nb,
                      MprSumsBody{mc, a.P_mpr.get(), a.VD.get(), a.VND.get(), a.payH_ND.get(), a.payL_ND.get(),
                                  a.defprob_now.get(), a.qH_D.get(), a.qL_D.get(), sums}),
        device::rows("vfi_update1", n, nb, kRowRun, nmpr,
                      ExpectationsBody{mc, a.P_y.get(), a.Q_y_mpr_ynext.get(), a.EVD.get(), a.CVND_new.get(),
                                       a.qH_ND_new.get(), a.qL_ND_new.get(), a.EqH_D.get(), a.EqL_D.get(),
                                       a.defprob_new.get(), sums}),
        device::stage("vfi_interpolate", n,
                      ReentryBody{mc, a.CVND_reenter.get(), a.qH_ND_reenter.get(), a.qL_ND_reenter.get(),
                                  a.CVND_new.get(), a.qH_ND_new.get(), a.qL_ND_new.get()}),
        device::stage("vfi_update2", n,
                      DefaultStateBody{mc, a.CVD_new.get(), a.EVD.get(), a.CVND_reenter.get(), a.qH_D_new.get(),
                                       a.qL_D_new.get(), a.EqH_D.get(), a.EqL_D.get(), a.qH_ND_reenter.get(),
                                       a.qL_ND_reenter.get()}),
    };
}
