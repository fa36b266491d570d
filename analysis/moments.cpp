// Both kinds of moments are formed from the same expectations: the
// probabilities of a period in default and of a default, and over
// good-standing periods the means of the variables and of their squares and
// products. Sums run in a fixed order on one thread, so the moments do not
// depend on the thread count.
#include "analysis/moments.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <vector>

#include "platform/console.h"
#include "platform/interrupt.h"
#include "solver/kernels/gauss_legendre21.h"
#include "solver/kernels/reported_quantities.h"
#include "solver/kernels/state_index.h"

const std::array<const char*, kMoments> kMomentNames = {
    "share_default",    "defaults_per_year",       "defaults_per_year_access", "default_spell_years",
    "mean_debt_output", "mean_debt_output_market", "spread_mean_bp",           "spread_std_bp",
    "consumption_vol_rel", "corr_spread_output",   "corr_tb_output",           "liquidity_discount"};

const std::array<const char*, kEdgeMasses> kEdgeMassNames = {"mass_debt_top", "mass_tfp_low", "mass_tfp_high"};

const std::array<const char*, kPathsFields> kPathsFieldNames = {
    "in_default", "default_event", "reentry_event", "output", "debt", "ib_next", "consumption", "qH", "qL",
    "spread_bp"};

namespace {

// The means over good-standing periods: debt over annual output at face
// value and at the market value of the issue, the spread s, s^2, s log y,
// log y, (log y)^2, log c, (log c)^2, the trade balance over output tb,
// tb^2, tb log y, and the liquidity discount.
enum Mean { kDebtOutput, kDebtOutputMarket, kSp, kSp2, kSpLy, kLy, kLy2, kLc, kLc2, kTb, kTb2, kTbLy, kDisc, kMeans };

struct Expectations {
    double p_in_default = 0;  // a period is spent in default
    double p_default = 0;     // a period is one of default
    double p_access = 0;      // a period starts in good standing
    std::array<double, kMeans> mean{};
};

// A variance that rounding made negative is 0; NaN stays NaN.
double nonnegative(double x) { return x < 0.0 ? 0.0 : x; }

std::array<double, kMoments> moments_of(const Expectations& e)
{
    const std::array<double, kMeans>& m = e.mean;
    const double sd_spread = std::sqrt(nonnegative(m[kSp2] - m[kSp] * m[kSp]));
    const double sd_ly = std::sqrt(nonnegative(m[kLy2] - m[kLy] * m[kLy]));
    const double sd_lc = std::sqrt(nonnegative(m[kLc2] - m[kLc] * m[kLc]));
    const double sd_tb = std::sqrt(nonnegative(m[kTb2] - m[kTb] * m[kTb]));
    // Four periods a year, as in the quarterly calibrations.
    return {e.p_in_default,
            4.0 * e.p_default,
            4.0 * e.p_default / e.p_access,
            e.p_in_default / e.p_default / 4.0,
            m[kDebtOutput],
            m[kDebtOutputMarket],
            m[kSp],
            sd_spread,
            sd_lc / sd_ly,
            (m[kSpLy] - m[kSp] * m[kLy]) / (sd_spread * sd_ly),
            (m[kTbLy] - m[kTb] * m[kLy]) / (sd_tb * sd_ly),
            m[kDisc]};
}

// The model's 21-point rule (solver/kernels/gauss_legendre21.h), its nodes
// in increasing order with their weights.
struct NodesAndWeights {
    static constexpr size_t kNodes = 2 * GaussLegendre21::kPairs + 1;
    std::array<double, kNodes> x{}, w{};
    NodesAndWeights()
    {
        const GaussLegendre21& rule = gauss_legendre21();
        const size_t centre = GaussLegendre21::kPairs;
        x[centre] = 0.0;
        w[centre] = rule.centre_weight;
        for (size_t i = 0; i < centre; ++i) {
            x[centre + 1 + i] = rule.node[i];
            x[centre - 1 - i] = -rule.node[i];
            w[centre + 1 + i] = w[centre - 1 - i] = rule.weight[i];
        }
    }
};

// E[f(c)] for c = cash + m, m on [lo, hi] under the normal density of the
// m shock (its truncation to the interval is the renormalisation): log c,
// (log c)^2, c and c^2.
struct ConsumptionMeans {
    double lc = 0, lc2 = 0, c = 0, c2 = 0;
};

ConsumptionMeans consumption_means(const NodesAndWeights& rule, double lo, double hi, double cash, double mean,
                                   double sd)
{
    constexpr size_t kNodes = NodesAndWeights::kNodes;
    const double mid = (lo + hi) / 2.0;
    const double half = (hi - lo) / 2.0;
    std::array<double, kNodes> m, dens;
    double total = 0.0;
    for (size_t j = 0; j < kNodes; ++j) {
        m[j] = mid + half * rule.x[j];
        const double z = (m[j] - mean) / sd;
        dens[j] = std::exp(-0.5 * (z * z)) * (half * rule.w[j]);
        total += dens[j];
    }
    ConsumptionMeans e;
    for (size_t j = 0; j < kNodes; ++j) {
        const double d = dens[j] / total;
        const double c = cash + m[j];
        const double lc = std::log(c);
        e.lc += d * lc;
        e.lc2 += d * (lc * lc);
        e.c += d * c;
        e.c2 += d * (c * c);
    }
    return e;
}

// Sums over one path, or over several: its periods, those in default, its
// defaults and good-standing periods, and over the good-standing periods the
// variables whose means Expectations holds.
struct Sums {
    double periods = 0, in_default = 0, defaults = 0, good = 0;
    std::array<double, kMeans> v{};

    void add(const Sums& o, double sign)
    {
        periods += sign * o.periods;
        in_default += sign * o.in_default;
        defaults += sign * o.defaults;
        good += sign * o.good;
        for (size_t k = 0; k < kMeans; ++k) v[k] += sign * o.v[k];
    }
    Expectations pooled() const
    {
        Expectations e;
        e.p_in_default = in_default / periods;
        e.p_default = defaults / periods;
        e.p_access = (good + defaults) / periods;
        for (size_t k = 0; k < kMeans; ++k) e.mean[k] = v[k] / good;
        return e;
    }
};

// How much work passes between two questions whether the user wants to
// stop: periods of paths summed, paths of the jackknife, states of the exact
// moments.
constexpr size_t kPeriodsPerCheck = 1 << 20;
constexpr size_t kPathsPerCheck = 1 << 16;
constexpr size_t kStatesPerCheck = 1 << 12;

// Adds the periods [begin, end) of the record to `s`, in order.
void add_periods(const Parms& parms, const PathsView& p, size_t begin, size_t end, Sums& s)
{
    for (size_t at = begin; at < end; ++at) {
        if (p.default_event[at]) s.defaults += 1.0;
        if (p.in_default[at]) {
            s.in_default += 1.0;
            continue;
        }
        s.good += 1.0;
        const double y = p.output[at];
        const double c = p.consumption[at];
        const double sp = p.spread_bp[at];
        const double ly = std::log(y);
        const double lc = std::log(c);
        const double tb = (y - c) / y;
        std::array<double, kMeans>& v = s.v;
        v[kDebtOutput] += p.debt[at] / (4.0 * y);
        const double issued = parms.grid_b[static_cast<size_t>(p.ib_next[at]) - 1];
        v[kDebtOutputMarket] += p.qH[at] * issued / (4.0 * y);
        v[kSp] += sp;
        v[kSp2] += sp * sp;
        v[kSpLy] += sp * ly;
        v[kLy] += ly;
        v[kLy2] += ly * ly;
        v[kLc] += lc;
        v[kLc2] += lc * lc;
        v[kTb] += tb;
        v[kTb2] += tb * tb;
        v[kTbLy] += tb * ly;
        v[kDisc] += 1.0 - p.qL[at] / p.qH[at];
    }
}

// 1 when the user asked to stop.
int path_moments(const Parms& parms, const PathsView& p, Moments& out)
{
    std::vector<Sums> per_path(p.paths);
    Sums total;
    size_t unchecked = 0;
    for (size_t q = 0; q < p.paths; ++q) {
        Sums& s = per_path[q];
        s.periods = static_cast<double>(p.periods);
        const size_t end = (q + 1) * p.periods;
        for (size_t at = q * p.periods; at < end;) {
            const size_t stop = std::min(end, at + kPeriodsPerCheck - unchecked);
            add_periods(parms, p, at, stop, s);
            unchecked += stop - at;
            at = stop;
            if (unchecked == kPeriodsPerCheck) {
                if (interrupt::pending()) return 1;
                unchecked = 0;
            }
        }
        total.add(s, 1.0);
    }
    out.value = moments_of(total.pooled());
    out.from_paths = true;
    out.periods = static_cast<double>(p.periods) * static_cast<double>(p.paths);
    out.edge_mass.fill(NAN);

    // Jackknife: the moments without path q come from the totals less that
    // path's sums. The mean of the estimates first, then their spread.
    const double P = static_cast<double>(p.paths);
    auto leave_out = [&](size_t q) {
        Sums kept = total;
        kept.add(per_path[q], -1.0);
        return moments_of(kept.pooled());
    };
    auto stopped = [](size_t q) { return (q + 1) % kPathsPerCheck == 0 && interrupt::pending(); };
    std::array<double, kMoments> mean{}, squares{};
    for (size_t q = 0; q < p.paths; ++q) {
        if (stopped(q)) return 1;
        const std::array<double, kMoments> e = leave_out(q);
        for (size_t k = 0; k < kMoments; ++k) mean[k] += e[k];
    }
    for (size_t k = 0; k < kMoments; ++k) mean[k] /= P;
    for (size_t q = 0; q < p.paths; ++q) {
        if (stopped(q)) return 1;
        const std::array<double, kMoments> e = leave_out(q);
        for (size_t k = 0; k < kMoments; ++k) squares[k] += (e[k] - mean[k]) * (e[k] - mean[k]);
    }
    for (size_t k = 0; k < kMoments; ++k) out.se[k] = std::sqrt((P - 1.0) / P * squares[k]);
    return 0;
}

// The shares of kEdgeMassNames: states in either standing at the top debt
// point, and at the first and last TFP point.
std::array<double, kEdgeMasses> edge_masses(const Parms& parms, const StationaryDistribution& dist)
{
    const size_t nb = static_cast<size_t>(parms.gridsize_b);
    const size_t per_tfp = nb * static_cast<size_t>(parms.gridsize_mpr);
    const size_t n = dist.good.size();
    std::array<double, kEdgeMasses> mass{};
    for (size_t s = 0; s < n; ++s) {
        const double p = dist.good[s] + dist.in_default[s];
        if (s % nb == nb - 1) mass[0] += p;
        if (s < per_tfp) mass[1] += p;
        if (s >= n - per_tfp) mass[2] += p;
    }
    return mass;
}

}  // namespace

int ExactMoments(const Parms& parms, const SolutionView& solution, const Partition& part,
                 const StationaryDistribution& dist, Moments& out)
{
    const size_t n = dist.good.size();
    Expectations e;
    double in_default = 0.0;
    for (size_t s = 0; s < n; ++s) {
        e.p_default += dist.good[s] * part.def_prob[s];
        e.p_access += dist.good[s];
        in_default += dist.in_default[s];
    }
    // A period of default is spent in default too.
    e.p_in_default = in_default + e.p_default;

    // Over the repaid intervals of positive probability, in the order of the
    // states and top down within a state.
    const NodesAndWeights rule;
    double weight = 0.0;
    std::array<double, kMeans> sum{};
    for (size_t s = 0; s < n; ++s) {
        if ((s + 1) % kStatesPerCheck == 0 && interrupt::pending()) return 1;
        const StateIndex st = decompose_state(static_cast<int>(s), parms.gridsize_b, parms.gridsize_mpr);
        const size_t ib = static_cast<size_t>(st.ib);
        const size_t row = s - ib;
        const double y = parms.grid_y_nd[static_cast<size_t>(st.iy)];
        const double ly = std::log(y);
        const double debt = parms.grid_b[ib];
        for (int64_t i = part.offsets[s]; i < part.offsets[s + 1]; ++i) {
            const RepaidInterval& r = part.intervals[static_cast<size_t>(i)];
            const double w = r.mass / parms.msd_mmass * dist.good[s];
            if (!(w > 0.0)) continue;
            const size_t at = row + static_cast<size_t>(r.choice);
            const ConsumptionMeans c = consumption_means(rule, r.lo, r.hi, r.cash, parms.msd_mmean, parms.msd_mstd);
            const double sp = annual_spread_bp(solution.qH_ND[at], parms.debt_m, parms.debt_z, parms.r);
            const double tb = 1.0 - c.c / y;
            weight += w;
            sum[kDebtOutput] += w * (debt / (4.0 * y));
            sum[kDebtOutputMarket] += w * (solution.qH_ND[at] * parms.grid_b[static_cast<size_t>(r.choice)] / (4.0 * y));
            sum[kSp] += w * sp;
            sum[kSp2] += w * (sp * sp);
            sum[kSpLy] += w * (sp * ly);
            sum[kLy] += w * ly;
            sum[kLy2] += w * (ly * ly);
            sum[kLc] += w * c.lc;
            sum[kLc2] += w * c.lc2;
            sum[kTb] += w * tb;
            sum[kTb2] += w * (1.0 - 2.0 * c.c / y + c.c2 / (y * y));
            sum[kTbLy] += w * (tb * ly);
            sum[kDisc] += w * (1.0 - solution.qL_ND[at] / solution.qH_ND[at]);
        }
    }
    for (size_t k = 0; k < kMeans; ++k) e.mean[k] = sum[k] / weight;
    out.value = moments_of(e);
    out.se.fill(0.0);
    out.from_paths = false;
    out.periods = INFINITY;
    out.edge_mass = edge_masses(parms, dist);
    return 0;
}

std::string EdgeMassWarning(const Parms& parms, const Moments& moments)
{
    // Where each edge is, and the keys that move it.
    char tfp[160];
    std::snprintf(tfp, sizeof tfp, "the TFP grid is too narrow or too coarse (width_std_tfp, now %g; gridsize_tfp, now %d)",
                  parms.width_std_tfp, static_cast<int>(parms.gridsize_tfp));
    char debt[96];
    std::snprintf(debt, sizeof debt, "the debt grid binds; raise bmax (now %g)", parms.bmax);
    const char* const edge[kEdgeMasses] = {"the top debt point", "the lowest TFP point", "the highest TFP point"};
    const char* const remedy[kEdgeMasses] = {debt, tfp, tfp};
    std::string text;
    char line[384];
    for (size_t k = 0; k < kEdgeMasses; ++k) {
        if (!(moments.edge_mass[k] > kEdgeMassLimit)) continue;
        std::snprintf(line, sizeof line, "%s%.2f%% of the stationary mass is at %s: %s.", text.empty() ? "" : " ",
                      100.0 * moments.edge_mass[k], edge[k], remedy[k]);
        text += line;
    }
    if (!text.empty()) {
        std::snprintf(line, sizeof line, " Above %g%% at an edge, the moments describe the grid, not the model.",
                      100.0 * kEdgeMassLimit);
        text += line;
    }
    return text;
}

int PathMoments(const Parms& parms, const PathsView& paths, Moments& moments)
{
    try {
        return path_moments(parms, paths, moments);
    } catch (const std::bad_alloc&) {
        console::print("Error: unable to allocate host memory for the sums of %zu paths.\n", paths.paths);
        return 1;
    }
}

int ReadPaths(const std::array<PathsField, kPathsFields>& fields, int gridsize_b, PathsView& view,
              std::string& message)
{
    char text[256];
    auto refuse = [&](const char* format, const char* name) {
        std::snprintf(text, sizeof text, format, name);
        message = text;
        return 1;
    };
    const PathsField& first = fields[0];
    for (size_t k = 0; k < fields.size(); ++k) {
        const PathsField& f = fields[k];
        const char* name = kPathsFieldNames[k];
        const bool flags = k < kPathsFlagFields;
        if (f.kind == PathsField::Kind::Absent)
            return refuse("The paths have no field %s: pass the result of simulateLiquidityModel.\n", name);
        if (flags && f.kind != PathsField::Kind::Flags)
            return refuse("Field %s of the paths must be a logical array, as simulateLiquidityModel returns it.\n",
                          name);
        if (!flags && f.kind != PathsField::Kind::Reals)
            return refuse("Field %s of the paths must be a real double array, as simulateLiquidityModel returns it.\n",
                          name);
        if (f.dims != 2) return refuse("Field %s of the paths must be a matrix of periods x paths.\n", name);
        if (f.rows != first.rows || f.cols != first.cols) {
            std::snprintf(text, sizeof text, "Field %s of the paths is %zu x %zu, but in_default is %zu x %zu.\n",
                          name, f.rows, f.cols, first.rows, first.cols);
            message = text;
            return 1;
        }
    }
    if (first.rows == 0 || first.cols == 0) {
        message = "The paths hold no period.\n";
        return 1;
    }
    view.periods = first.rows;
    view.paths = first.cols;
    const uint8_t** flags[] = {&view.in_default, &view.default_event, &view.reentry_event};
    const double** reals[] = {&view.output, &view.debt, &view.ib_next, &view.consumption,
                              &view.qH,     &view.qL,   &view.spread_bp};
    static_assert(sizeof flags / sizeof flags[0] == kPathsFlagFields, "one pointer per flag field");
    static_assert(sizeof reals / sizeof reals[0] == kPathsFields - kPathsFlagFields, "one pointer per real field");
    for (size_t k = 0; k < fields.size(); ++k) {
        if (k < kPathsFlagFields)
            *flags[k] = static_cast<const uint8_t*>(fields[k].data);
        else
            *reals[k - kPathsFlagFields] = static_cast<const double*>(fields[k].data);
    }
    // The market value of the issue reads the debt grid at ib_next.
    for (size_t at = 0; at < view.periods * view.paths; ++at) {
        const double choice = view.ib_next[at];
        if (view.in_default[at] || (choice >= 1 && choice <= gridsize_b && choice == std::floor(choice))) continue;
        std::snprintf(text, sizeof text,
                      "Field ib_next of the paths holds %.17g in period %zu of path %zu, a good-standing period: "
                      "expected a debt point from 1 to %d.\n",
                      choice, at % view.periods + 1, at / view.periods + 1, gridsize_b);
        message = text;
        return 1;
    }
    return 0;
}

Refusal ReadPathsOf(const Parms& parms, const std::array<PathsField, kPathsFields>& fields, PathsView& view)
{
    std::string message;
    if (ReadPaths(fields, parms.gridsize_b, view, message)) return RefusalOf("BadPaths", message);
    return {};
}
