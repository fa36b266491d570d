#include "solver/kernels/simulate_path.h"

#include <cmath>

#include <Random123/philox.h>

#include "model/normaldist_mex.h"
#include "solver/kernels/reported_quantities.h"
#include "solver/kernels/state_index.h"

namespace {

// Standard normal mass below z, accurate far into the lower tail.
LIQ_DEVICE inline double lower_tail(double z) { return 0.5 * ::erfc(-z * 0.7071067811865476); }

// The next point of a row of transition probabilities by inversion of its
// cumulative sums: the first j with u below the sum up to j. A point of
// probability 0 is never drawn; should rounding leave u above the full sum,
// the last point of positive probability is taken.
LIQ_DEVICE int draw_from_row(const double* row, int n, double u)
{
    double sum = 0.0;
    int last = 0;
    for (int j = 0; j < n; ++j) {
        if (!(row[j] > 0.0)) continue;
        sum += row[j];
        last = j;
        if (u < sum) return j;
    }
    return last;
}

}  // namespace

// p = Phi(z_lo) + u (Phi(z_hi) - Phi(z_lo)) is inverted from the lower tail
// while it is at most 1/2 and otherwise as 1 - p, which then is the upper-tail
// mass of the same point, so that neither tail loses digits.
LIQ_DEVICE double truncated_m_shock(ModelConstantsRef mc, double u)
{
    const double z_lo = (mc->MSD_MLB - mc->MSD_MMEAN) / mc->MSD_MSTD;
    const double z_hi = (mc->MSD_MUB - mc->MSD_MMEAN) / mc->MSD_MSTD;
    const double p_lo = lower_tail(z_lo);
    const double p = p_lo + u * (lower_tail(z_hi) - p_lo);
    double z;
    if (p <= 0.5) {
        z = norminv(p, 1.0);
    } else {
        const double q_hi = lower_tail(-z_hi);
        z = -norminv(q_hi + (1.0 - u) * (lower_tail(-z_lo) - q_hi), 1.0);
    }
    const double m = mc->MSD_MMEAN + mc->MSD_MSTD * z;
    return m < mc->MSD_MLB ? mc->MSD_MLB : (m > mc->MSD_MUB ? mc->MSD_MUB : m);
}

LIQ_DEVICE void simulate_path(ModelConstantsRef mc, int path, const PathModel& model, const PathState& state,
                              const PathDraws& draws, int from, int to, const PathRecord& out)
{
    const int ny = mc->GRIDSIZE_Y;
    const int nmpr = mc->GRIDSIZE_MPR;
    const int nb = mc->GRIDSIZE_B;
    int iy = state.iy[path];
    int impr = state.impr[path];
    int ib = state.ib[path];
    bool in_default = state.in_default[path] != 0;
    bool was_in_default = state.was_in_default[path] != 0;

    philox4x64_key_t key = {{draws.seed, 0}};
    const uint64_t global_path = static_cast<uint64_t>(draws.first_path + path);
    for (int t = from; t < to; ++t) {
        philox4x64_ctr_t counter = {{static_cast<uint64_t>(t), global_path, 0, 0}};
        const philox4x64_ctr_t bits = philox4x64(counter, key);
        if (t > 0) {
            iy = draw_from_row(model.P_y + iy * ny, ny, uniform_open(bits.v[0]));
            impr = draw_from_row(model.P_mpr + impr * nmpr, nmpr, uniform_open(bits.v[1]));
        }
        const int row = state_row(iy, impr, nb, nmpr);
        const int s = ib + row;
        const bool returned = !in_default && was_in_default;

        double m = NAN;
        int choice = -1;
        double consumption = model.c_default[iy];
        bool default_event = false;
        if (!in_default) {
            m = truncated_m_shock(mc, uniform_open(bits.v[2]));
            const int64_t i = held_interval(model.intervals, model.offsets[s], model.offsets[s + 1], m);
            if (i >= 0) {
                choice = model.intervals[i].choice;
                consumption = m + model.intervals[i].cash;
            }
            default_event = choice < 0;
        }
        const bool defaulted = in_default || default_event;

        if (t >= draws.burn_in) {
            const int64_t at = static_cast<int64_t>(t - draws.burn_in) + static_cast<int64_t>(draws.periods) * path;
            out.iy[at] = iy + 1;
            out.impr[at] = impr + 1;
            out.ib[at] = ib + 1;
            out.ib_next[at] = choice + 1;
            out.output[at] = defaulted ? model.y_default[iy] : mc->GRID_Y_ND[iy];
            out.m[at] = m;
            out.debt[at] = mc->GRID_B[ib];
            out.consumption[at] = consumption;
            const double qH = choice >= 0 ? model.qH_ND[row + choice] : NAN;
            out.qH[at] = qH;
            out.qL[at] = choice >= 0 ? model.qL_ND[row + choice] : NAN;
            out.spread_bp[at] = choice >= 0 ? annual_spread_bp(qH, mc->DEBT_M, mc->DEBT_Z, mc->R) : NAN;
            out.in_default[at] = defaulted;
            out.default_event[at] = default_event;
            // Re-entry is the first period in good standing: not one in
            // which the borrower, back in the market, defaults at once.
            out.reentry_event[at] = returned && !default_event;
        }

        was_in_default = defaulted;
        if (defaulted) {
            in_default = !(uniform_open(bits.v[3]) < mc->REENTERPROB);
            if (!in_default) ib = mc->GRID_B_REENTER_IDX[ib];
        } else {
            ib = choice;
        }
    }
    state.iy[path] = iy;
    state.impr[path] = impr;
    state.ib[path] = ib;
    state.in_default[path] = in_default;
    state.was_in_default[path] = was_in_default;
}
