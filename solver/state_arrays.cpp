/*
 * Allocates the device memory of one solve and copies the transition matrices into it. Sizes come
 * from the record alone: state arrays, sums and the two choice arrays get one element per grid
 * state, and the matrices take the length of their host vectors. The first failure returns 1 at
 * once and leaves later arrays unallocated, so a caller must test the result before using any of
 * them.
 */
#include "solver/state_arrays.h"

#include <cstddef>

namespace {

// A transition matrix of the record, copied once to the device.
int upload_matrix(device::Array<double>& dst, const std::vector<double>& src, const char* name)
{
    if (dst.allocate(src.size(), name)) return 1;
    return device::copy_to_device(dst.get(), src.data(), src.size() * sizeof(double), name);
}

}  // namespace

int AllocateStateArrays(StateArrays& a, const Parms& parms)
{
    // Each factor is widened before multiplying, so the product is not formed in int. Grids of
    // 200, 50 and 20 points give n = 200,000 elements per array.
    const size_t n = static_cast<size_t>(parms.gridsize_b) * static_cast<size_t>(parms.gridsize_tfp) *
                     static_cast<size_t>(parms.gridsize_mpr);
    struct Named {
        device::Array<double>* array;
        const char* name;
    };
    const Named state[] = {
        {&a.defprob, "defprob"},           {&a.defprob_new, "defprob_new"},     {&a.defprob_now, "defprob_now"},
        {&a.defthresh, "defthresh"},       {&a.CVD, "CVD"},                     {&a.CVND, "CVND"},
        {&a.qH_ND, "qH_ND"},               {&a.qL_ND, "qL_ND"},                 {&a.qH_D, "qH_D"},
        {&a.qL_D, "qL_D"},                 {&a.VD, "VD"},                       {&a.VND, "VND"},
        {&a.payH_ND, "payH_ND"},           {&a.payL_ND, "payL_ND"},             {&a.EVD, "EVD"},
        {&a.CVND_new, "CVND_new"},         {&a.qH_ND_new, "qH_ND_new"},         {&a.qL_ND_new, "qL_ND_new"},
        {&a.EqH_D, "EqH_D"},               {&a.EqL_D, "EqL_D"},                 {&a.CVND_reenter, "CVND_reenter"},
        {&a.qH_ND_reenter, "qH_ND_reenter"}, {&a.qL_ND_reenter, "qL_ND_reenter"}, {&a.CVD_new, "CVD_new"},
        {&a.qH_D_new, "qH_D_new"},         {&a.qL_D_new, "qL_D_new"},
        {&a.sum_VD, "sum_VD"},             {&a.sum_VND, "sum_VND"},             {&a.sum_defprob_now, "sum_defprob_now"},
        {&a.sum_payH_ND, "sum_payH_ND"},   {&a.sum_payL_ND, "sum_payL_ND"},     {&a.sum_high_default, "sum_high_default"},
        {&a.sum_low_default, "sum_low_default"},
    };
    for (const Named& s : state)
        if (s.array->allocate(n, s.name)) return 1;
    // || stops at the first upload that fails, so a matrix is copied only after those before it
    // succeeded.
    if (upload_matrix(a.P_y, parms.P_y, "P_y") || upload_matrix(a.P_mpr, parms.P_mpr, "P_mpr") ||
        upload_matrix(a.Q_y_mpr_ynext, parms.Q_y_mpr_ynext, "Q_y_mpr_ynext"))
        return 1;
    // || also turns the two results into this function's own code: 0 when both succeed, 1
    // otherwise.
    return a.idx_bchoice.allocate(n, "idx_bchoice") || a.top_choice.allocate(n, "top_choice");
}
