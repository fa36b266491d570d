// vfi_iterate: the Bellman step over the whole state space, one call per
// state.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "borrower_kernel_fixture.h"
#include "platform/device_launch.h"
#include "solver/kernels/vfi_iterate.h"

namespace {

using namespace borrower_test;

constexpr double kUntouched = -12345.0;

// The thirteen arrays of the kernel over a state space of ny x nmpr x nb,
// with `extra` entries beyond the states; sizes the grid of `mc`.
struct StateArrays {
    ModelConstantsRef mc;
    int n;
    std::vector<double> VD, VND, payH_ND, payL_ND, defprob_now, defthresh;
    std::vector<double> CVD, qH_ND, qL_ND, qH_D, qL_D, CVND, defprob;
    std::vector<int32_t> top_choice;

    StateArrays(ModelConstants& constants, int ny, int nmpr, int nb, int extra = 0)
        : mc(constants),
          n(ny * nmpr * nb),
          VD(static_cast<size_t>(n + extra), kUntouched),
          VND(VD),
          payH_ND(VD),
          payL_ND(VD),
          defprob_now(VD),
          defthresh(VD),
          CVD(static_cast<size_t>(n), 0.0),
          qH_ND(CVD),
          qL_ND(CVD),
          qH_D(CVD),
          qL_D(CVD),
          CVND(CVD),
          defprob(CVD),
          top_choice(static_cast<size_t>(n), -1)
    {
        constants.GRIDSIZE_Y = ny;
        constants.GRIDSIZE_MPR = nmpr;
        constants.GRIDSIZE_B = nb;
    }

    void run(int t)
    {
        vfi_iterate(mc, t, VD.data(), VND.data(), payH_ND.data(), payL_ND.data(), defprob_now.data(), defthresh.data(),
                    CVD.data(), qH_ND.data(), qL_ND.data(), qH_D.data(), qL_D.data(), CVND.data(), defprob.data(),
                    top_choice.data());
    }

    std::vector<const std::vector<double>*> outputs() const
    {
        return {&VD, &VND, &payH_ND, &payL_ND, &defprob_now, &defthresh};
    }
};

class VfiIterate : public BorrowerKernelTest {
protected:
    int state(int iy, int impr, int ib) const { return ib + mc.GRIDSIZE_B * (impr + mc.GRIDSIZE_MPR * iy); }
};

// All prices, continuation values and default probabilities zero: every
// choice leaves the same cash, so debt index 0 is held throughout and the
// exogenous mpr state makes no difference. Output 0.25 with debt 4 cannot
// pay the debt service even at the top of the shock range.
TEST_F(VfiIterate, FirstIterationFromZeroArrays)
{
    StateArrays a(mc, 2, 2, 3);
    mc.GRID_Y_ND[0] = 1.0;
    mc.GRID_Y_ND[1] = 0.25;
    mc.GRID_U_YD[0] = -5.0;
    mc.GRID_U_YD[1] = -7.0;
    const double grid_b[] = {0.0, 0.5, 4.0};
    std::copy(grid_b, grid_b + 3, mc.GRID_B);
    for (int t = 0; t < a.n; ++t) a.run(t);

    const double service = 0.091796875;
    for (int iy = 0; iy < 2; ++iy) {
        for (int impr = 0; impr < 2; ++impr) {
            for (int ib = 0; ib < 3; ++ib) {
                const size_t s = static_cast<size_t>(state(iy, impr, ib));
                SCOPED_TRACE(testing::Message() << "iy " << iy << " impr " << impr << " ib " << ib);
                EXPECT_EQ(a.VD[s], mc.GRID_U_YD[iy]);
                EXPECT_EQ(a.VND[s], a.VND[static_cast<size_t>(state(iy, 0, ib))]);
                if (iy == 1 && ib == 2) {
                    EXPECT_EQ(a.VND[s], a.VD[s]);
                    EXPECT_EQ(a.defprob_now[s], 1.0);
                    EXPECT_EQ(a.defthresh[s], mc.MSD_MUB);
                    EXPECT_EQ(a.payH_ND[s], 0.0);
                    EXPECT_EQ(a.payL_ND[s], 0.0);
                    continue;
                }
                const double cash = mc.GRID_Y_ND[iy] - grid_b[ib] * service;
                EXPECT_EQ(a.defprob_now[s], 0.0);
                EXPECT_EQ(a.defthresh[s], mc.MSD_MLB);
                EXPECT_GT(a.VND[s], -1.0 / (mc.MSD_MLB + cash));
                EXPECT_LT(a.VND[s], -1.0 / (mc.MSD_MUB + cash));
                EXPECT_DOUBLE_EQ(a.payH_ND[s], service);
                EXPECT_DOUBLE_EQ(a.payL_ND[s], service - mc.HOLDING_COST / mc.MSD_MMASS);
            }
        }
    }
}

// Only the debt row of (iy, impr) = (1, 0) has continuation values of -inf,
// so exactly its states default at every shock, with their own default
// prices; VD combines each state's own CVD with its own output.
TEST_F(VfiIterate, EachStateReadsItsOwnRowAndDefaultPrices)
{
    StateArrays a(mc, 2, 3, 4);
    mc.GRID_Y_ND[0] = 1.0;
    mc.GRID_Y_ND[1] = 1.5;
    mc.GRID_U_YD[0] = -100.0;
    mc.GRID_U_YD[1] = -200.0;
    const double grid_b[] = {0.0, 0.25, 0.5, 0.75};
    std::copy(grid_b, grid_b + 4, mc.GRID_B);
    for (int s = 0; s < a.n; ++s) {
        const size_t u = static_cast<size_t>(s);
        a.CVD[u] = 2.0 * s;
        a.qH_D[u] = s / 100.0;
    }
    for (int ib = 0; ib < 4; ++ib) a.CVND[static_cast<size_t>(state(1, 0, ib))] = -INFINITY;
    for (int t = 0; t < a.n; ++t) a.run(t);

    for (int iy = 0; iy < 2; ++iy) {
        for (int impr = 0; impr < 3; ++impr) {
            for (int ib = 0; ib < 4; ++ib) {
                const int s = state(iy, impr, ib);
                const size_t u = static_cast<size_t>(s);
                SCOPED_TRACE(testing::Message() << "iy " << iy << " impr " << impr << " ib " << ib);
                EXPECT_EQ(a.VD[u], s - 100.0 * (iy + 1));
                if (iy == 1 && impr == 0) {
                    EXPECT_EQ(a.VND[u], a.VD[u]);
                    EXPECT_EQ(a.defprob_now[u], 1.0);
                    EXPECT_DOUBLE_EQ(a.payH_ND[u], 0.95 * s / 100.0);
                    EXPECT_DOUBLE_EQ(a.payL_ND[u], std::max(0.0, 0.15 * s / 100.0 - mc.HOLDING_COST));
                } else {
                    EXPECT_GT(a.VND[u], a.VD[u]);
                    EXPECT_EQ(a.defprob_now[u], 0.0);
                }
            }
        }
    }
}

// Four states in a GPU launch of one block of 128 threads: the launch writes
// every output of the four states and nothing past them.
TEST_F(VfiIterate, LaunchWritesExactlyTheStates)
{
    StateArrays a(mc, 2, 1, 2, 124);
    mc.GRID_Y_ND[0] = mc.GRID_Y_ND[1] = 1.0;
    device::launch("vfi_iterate", a.n, [&a](int t) { a.run(t); });
    for (const std::vector<double>* out : a.outputs()) {
        for (int t = 0; t < a.n; ++t) EXPECT_NE((*out)[static_cast<size_t>(t)], kUntouched) << "state " << t;
        for (size_t t = static_cast<size_t>(a.n); t < out->size(); ++t) ASSERT_EQ((*out)[t], kUntouched);
    }
}

// A state space with prices falling and default probabilities rising in the
// debt choice, some choices barred, and states from no default to certain
// default: an OpenMP launch gives the serial loop's results to the last bit.
TEST_F(VfiIterate, ParallelLaunchEqualsSerialLoop)
{
    const int ny = 3, nmpr = 2, nb = 40;
    StateArrays serial(mc, ny, nmpr, nb);
    for (int iy = 0; iy < ny; ++iy) {
        mc.GRID_Y_ND[iy] = 0.9 + 0.1 * iy;
        mc.GRID_U_YD[iy] = -1.4 + 0.05 * iy;
    }
    for (int ib = 0; ib < nb; ++ib) mc.GRID_B[ib] = 1.5 * ib / (nb - 1);
    for (int iy = 0; iy < ny; ++iy) {
        for (int impr = 0; impr < nmpr; ++impr) {
            for (int ib = 0; ib < nb; ++ib) {
                const size_t s = static_cast<size_t>(state(iy, impr, ib));
                const double b = mc.GRID_B[ib];
                const double risk = std::min(1.0, b * b / (1.0 + 0.3 * iy + 0.2 * impr));
                serial.defprob[s] = risk;
                serial.qH_ND[s] = 0.95 * (1.0 - risk);
                serial.qL_ND[s] = 0.9 * serial.qH_ND[s];
                serial.qH_D[s] = 0.3 * (1.0 - 0.2 * b);
                serial.qL_D[s] = 0.25 * (1.0 - 0.2 * b);
                serial.CVND[s] = -22.0 - 6.0 * b * b + 0.5 * iy;
                serial.CVD[s] = -24.0 + 0.5 * iy;
            }
        }
    }
    StateArrays parallel = serial;
    for (int t = 0; t < serial.n; ++t) serial.run(t);
    device::launch("vfi_iterate", parallel.n, [&parallel](int t) { parallel.run(t); });

    const auto a = serial.outputs(), b = parallel.outputs();
    for (size_t k = 0; k < a.size(); ++k)
        EXPECT_EQ(std::memcmp(a[k]->data(), b[k]->data(), a[k]->size() * sizeof(double)), 0) << "output " << k;

    // The states span the cases of the sweep.
    int none = 0, some = 0, all = 0;
    for (double p : serial.defprob_now) (p == 0.0 ? none : p == 1.0 ? all : some)++;
    EXPECT_GT(none, 0);
    EXPECT_GT(some, 0);
    EXPECT_GT(all, 0);
}

}  // namespace
