// The chain is analysed and iterated in the factored form it has: a move of
// the debt and the standing at the current exogenous point, then a move of
// TFP by P_y and of the mpr by P_mpr. Its communicating classes come from a
// graph of these three half-steps, whose edges number n (k + ny + nmpr) for k
// moves per state, rather than n k ny nmpr; the distribution is iterated by
// the same three half-steps, the exogenous ones as dense matrix products.
#include "analysis/stationary_distribution.h"

#include <Eigen/Dense>
#include <Eigen/SparseLU>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <new>
#include <numeric>

#include "model/reentry_tables.h"
#include "platform/console.h"
#include "platform/interrupt.h"
#include "solver/kernels/state_index.h"
#include "solver/simulate_output.h"

namespace {

// A move of the debt and the standing within one exogenous point.
struct Move {
    int64_t to;  // node g * n + ib + nb * e of the target, e the same exogenous point
    double p;
};

struct Chain {
    int64_t n = 0;  // states per standing
    int nb = 0, ny = 0, nmpr = 0;
    std::vector<int64_t> begin;  // 2n + 1: moves of node v at moves[begin[v] .. begin[v + 1])
    std::vector<Move> moves;
    std::vector<std::vector<int>> y_next, mpr_next;  // points of positive probability per row
};

// Node v = g * n + s, g = 0 in good standing and 1 in default.
int build_chain(const Parms& parms, const Partition& part, Chain& c)
{
    c.nb = parms.gridsize_b;
    c.ny = parms.gridsize_tfp;
    c.nmpr = parms.gridsize_mpr;
    c.n = static_cast<int64_t>(c.nb) * c.ny * c.nmpr;
    const ReentryTables reentry = BuildReentryTables(parms);
    const double lambda = parms.reenterprob;
    const int64_t n = c.n;
    c.begin.assign(static_cast<size_t>(2 * n + 1), 0);
    std::vector<double> to_choice(static_cast<size_t>(c.nb), 0.0);

    auto add = [&](int64_t to, double p) {
        if (p > 0.0) c.moves.push_back(Move{to, p});
    };
    // Default in state s (either standing) continues in default at ib or
    // re-enters at the written-down debt point.
    auto add_default = [&](int64_t s, int ib, double p) {
        const int64_t row = s - ib;
        add(n + s, p * (1.0 - lambda));
        add(row + reentry.index[static_cast<size_t>(ib)], p * lambda);
    };
    for (int64_t s = 0; s < n; ++s) {
        const StateIndex st = decompose_state(static_cast<int>(s), c.nb, c.nmpr);
        const int ib = st.ib;
        const int64_t row = s - ib;
        const double d = part.def_prob[static_cast<size_t>(s)];
        if (!(d >= 0.0 && d <= 1.0)) {
            console::print("Error: the default probability of state %lld (debt %d, mpr %d, TFP %d) is %g: the "
                           "solution has no usable policy there.\n",
                           static_cast<long long>(s + 1), ib + 1, st.impr + 1, st.iy + 1, d);
            return 1;
        }
        // A choice held on several intervals is one move.
        std::fill(to_choice.begin(), to_choice.end(), 0.0);
        for (int64_t i = part.offsets[static_cast<size_t>(s)]; i < part.offsets[static_cast<size_t>(s + 1)]; ++i) {
            const RepaidInterval& r = part.intervals[static_cast<size_t>(i)];
            to_choice[static_cast<size_t>(r.choice)] += r.mass / parms.msd_mmass;
        }
        for (int k = 0; k < c.nb; ++k) add(row + k, to_choice[static_cast<size_t>(k)]);
        add_default(s, ib, d);
        c.begin[static_cast<size_t>(s + 1)] = static_cast<int64_t>(c.moves.size());
    }
    for (int64_t s = 0; s < n; ++s) {
        add_default(s, decompose_state(static_cast<int>(s), c.nb, c.nmpr).ib, 1.0);
        c.begin[static_cast<size_t>(n + s + 1)] = static_cast<int64_t>(c.moves.size());
    }

    auto positive = [](const std::vector<double>& P, int m, std::vector<std::vector<int>>& next) {
        next.assign(static_cast<size_t>(m), {});
        for (int i = 0; i < m; ++i)
            for (int j = 0; j < m; ++j)
                if (P[static_cast<size_t>(i * m + j)] > 0.0) next[static_cast<size_t>(i)].push_back(j);
    };
    positive(parms.P_y, c.ny, c.y_next);
    positive(parms.P_mpr, c.nmpr, c.mpr_next);
    return 0;
}

// The graph of half-steps: node L * 2n + v for layer L = 0 (start of a
// period), 1 (after the move of debt and standing) and 2 (after the move of
// TFP). Every cycle has a length of three times its number of periods.
struct HalfSteps {
    const Chain& c;
    int64_t nodes() const { return 6 * c.n; }
    int64_t count(int64_t u) const
    {
        const int64_t N = 2 * c.n;
        const int64_t v = u % N;
        const StateIndex st = decompose_state(static_cast<int>(v % c.n), c.nb, c.nmpr);
        switch (u / N) {
        case 0: return c.begin[static_cast<size_t>(v + 1)] - c.begin[static_cast<size_t>(v)];
        case 1: return static_cast<int64_t>(c.y_next[static_cast<size_t>(st.iy)].size());
        default: return static_cast<int64_t>(c.mpr_next[static_cast<size_t>(st.impr)].size());
        }
    }
    int64_t target(int64_t u, int64_t k) const
    {
        const int64_t N = 2 * c.n;
        const int64_t v = u % N;
        const int64_t g = v / c.n;
        const StateIndex st = decompose_state(static_cast<int>(v % c.n), c.nb, c.nmpr);
        switch (u / N) {
        case 0: return N + c.moves[static_cast<size_t>(c.begin[static_cast<size_t>(v)] + k)].to;
        case 1: {
            const int y = c.y_next[static_cast<size_t>(st.iy)][static_cast<size_t>(k)];
            return 2 * N + g * c.n + flat_state(y, st.impr, st.ib, c.nb, c.nmpr);
        }
        default: {
            const int x = c.mpr_next[static_cast<size_t>(st.impr)][static_cast<size_t>(k)];
            return g * c.n + flat_state(st.iy, x, st.ib, c.nb, c.nmpr);
        }
        }
    }
};

// Strongly connected components (Tarjan's algorithm without recursion);
// -1 when the user asked to stop, which it asks every 2^20 steps.
int64_t components(const HalfSteps& g, std::vector<int64_t>& comp)
{
    const int64_t N = g.nodes();
    std::vector<int64_t> index(static_cast<size_t>(N), -1), low(static_cast<size_t>(N), 0);
    std::vector<char> on_stack(static_cast<size_t>(N), 0);
    std::vector<int64_t> stack;
    struct Frame {
        int64_t v, k;
    };
    std::vector<Frame> calls;
    comp.assign(static_cast<size_t>(N), -1);
    int64_t next = 0, found = 0, steps = 0;
    auto visit = [&](int64_t v) {
        index[static_cast<size_t>(v)] = low[static_cast<size_t>(v)] = next++;
        stack.push_back(v);
        on_stack[static_cast<size_t>(v)] = 1;
        calls.push_back(Frame{v, 0});
    };
    for (int64_t root = 0; root < N; ++root) {
        if (index[static_cast<size_t>(root)] >= 0) continue;
        visit(root);
        while (!calls.empty()) {
            if ((++steps & 0xFFFFF) == 0 && interrupt::pending()) return -1;
            const int64_t v = calls.back().v;
            const int64_t k = calls.back().k;
            if (k < g.count(v)) {
                calls.back().k = k + 1;
                const int64_t w = g.target(v, k);
                if (index[static_cast<size_t>(w)] < 0)
                    visit(w);
                else if (on_stack[static_cast<size_t>(w)])
                    low[static_cast<size_t>(v)] = std::min(low[static_cast<size_t>(v)], index[static_cast<size_t>(w)]);
                continue;
            }
            if (low[static_cast<size_t>(v)] == index[static_cast<size_t>(v)]) {
                int64_t w;
                do {
                    w = stack.back();
                    stack.pop_back();
                    on_stack[static_cast<size_t>(w)] = 0;
                    comp[static_cast<size_t>(w)] = found;
                } while (w != v);
                ++found;
            }
            calls.pop_back();
            if (!calls.empty()) {
                const int64_t u = calls.back().v;
                low[static_cast<size_t>(u)] = std::min(low[static_cast<size_t>(u)], low[static_cast<size_t>(v)]);
            }
        }
    }
    return found;
}

void describe_state(const Chain& c, int64_t v, char* text, size_t size)
{
    const StateIndex st = decompose_state(static_cast<int>(v % c.n), c.nb, c.nmpr);
    std::snprintf(text, size, "(%s, TFP %d, mpr %d, debt %d)", v < c.n ? "good standing" : "default", st.iy + 1,
                  st.impr + 1, st.ib + 1);
}

// The one closed class of the chain, as a mask of its nodes, and its period;
// 2 when there are several, 1 when the user asked to stop.
int closed_class(const Chain& c, std::vector<char>& recurrent, int& period)
{
    const HalfSteps g{c};
    std::vector<int64_t> comp;
    const int64_t found = components(g, comp);
    if (found < 0) return 1;
    std::vector<char> closed(static_cast<size_t>(found), 1);
    for (int64_t u = 0; u < g.nodes(); ++u)
        for (int64_t k = 0; k < g.count(u); ++k)
            if (comp[static_cast<size_t>(g.target(u, k))] != comp[static_cast<size_t>(u)])
                closed[static_cast<size_t>(comp[static_cast<size_t>(u)])] = 0;
    std::vector<int64_t> first;  // a start-of-period node of each closed class
    std::vector<char> seen(static_cast<size_t>(found), 0);
    for (int64_t v = 0; v < 2 * c.n; ++v) {
        const int64_t k = comp[static_cast<size_t>(v)];
        if (closed[static_cast<size_t>(k)] && !seen[static_cast<size_t>(k)]) {
            seen[static_cast<size_t>(k)] = 1;
            first.push_back(v);
        }
    }
    if (first.size() != 1) {
        char a[96], b[96];
        describe_state(c, first[0], a, sizeof a);
        describe_state(c, first[1], b, sizeof b);
        console::print("Error: the chain of the solved model has %zu closed classes of states, so its stationary "
                       "distribution is not unique: for instance %s and %s lie in different ones, and a borrower "
                       "that starts in one never leaves it.\n",
                       first.size(), a, b);
        return 2;
    }
    const int64_t mine = comp[static_cast<size_t>(first[0])];
    recurrent.assign(static_cast<size_t>(2 * c.n), 0);
    for (int64_t v = 0; v < 2 * c.n; ++v) recurrent[static_cast<size_t>(v)] = comp[static_cast<size_t>(v)] == mine;

    // Period: the gcd of level(u) + 1 - level(w) over the edges of the class,
    // levels by breadth-first search; a third of it in periods.
    std::vector<int64_t> level(static_cast<size_t>(g.nodes()), -1), queue{first[0]};
    level[static_cast<size_t>(first[0])] = 0;
    int64_t divisor = 0;
    for (size_t head = 0; head < queue.size(); ++head) {
        const int64_t u = queue[head];
        for (int64_t k = 0; k < g.count(u); ++k) {
            const int64_t w = g.target(u, k);
            if (level[static_cast<size_t>(w)] < 0) {
                level[static_cast<size_t>(w)] = level[static_cast<size_t>(u)] + 1;
                queue.push_back(w);
            } else {
                divisor = std::gcd(divisor, std::abs(level[static_cast<size_t>(u)] + 1 - level[static_cast<size_t>(w)]));
            }
        }
    }
    period = static_cast<int>(divisor / 3);
    return 0;
}

// x P for a distribution x over the 2n nodes (into y; work is scratch): the
// moves of debt and standing, then TFP, then mpr.
void step(const Chain& c, const Eigen::Map<const Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>>& Py,
          const Eigen::Map<const Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>>& Px,
          const std::vector<double>& x, std::vector<double>& y, std::vector<double>& work)
{
    using Matrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic>;
    std::fill(work.begin(), work.end(), 0.0);
    for (int64_t v = 0; v < 2 * c.n; ++v) {
        const double w = x[static_cast<size_t>(v)];
        if (w == 0.0) continue;
        for (int64_t i = c.begin[static_cast<size_t>(v)]; i < c.begin[static_cast<size_t>(v + 1)]; ++i) {
            const Move& mv = c.moves[static_cast<size_t>(i)];
            work[static_cast<size_t>(mv.to)] += w * mv.p;
        }
    }
    const int64_t block = static_cast<int64_t>(c.nb) * c.nmpr;
    for (int g = 0; g < 2; ++g) {
        Eigen::Map<const Matrix> before(work.data() + g * c.n, block, c.ny);
        Eigen::Map<Matrix> after(y.data() + g * c.n, block, c.ny);
        after.noalias() = before * Py;
    }
    for (int g = 0; g < 2; ++g)
        for (int iy = 0; iy < c.ny; ++iy) {
            const int64_t at = g * c.n + iy * block;
            Eigen::Map<const Matrix> before(y.data() + at, c.nb, c.nmpr);
            Eigen::Map<Matrix> after(work.data() + at, c.nb, c.nmpr);
            after.noalias() = before * Px;
        }
    y.swap(work);
}

// A chain whose iteration would take too long (a nearly decomposable one)
// is solved directly while its matrix is small: x (I - P) = 0 on the closed
// class with one equation replaced by sum(x) = 1, by sparse LU.
constexpr double kDirectMaxEntries = 4e6;

int64_t class_entries(const Chain& c, const std::vector<char>& recurrent)
{
    int64_t entries = 0;
    for (int64_t v = 0; v < 2 * c.n; ++v) {
        if (!recurrent[static_cast<size_t>(v)]) continue;
        const StateIndex st = decompose_state(static_cast<int>(v % c.n), c.nb, c.nmpr);
        entries += (c.begin[static_cast<size_t>(v + 1)] - c.begin[static_cast<size_t>(v)]) *
                   static_cast<int64_t>(c.y_next[static_cast<size_t>(st.iy)].size() *
                                        c.mpr_next[static_cast<size_t>(st.impr)].size());
    }
    return entries;
}

int solve_directly(const Chain& c, const Parms& parms, const std::vector<char>& recurrent, std::vector<double>& x)
{
    const int64_t N = 2 * c.n;
    std::vector<int> at(static_cast<size_t>(N), -1);
    int m = 0;
    for (int64_t v = 0; v < N; ++v)
        if (recurrent[static_cast<size_t>(v)]) at[static_cast<size_t>(v)] = m++;
    std::vector<Eigen::Triplet<double>> entries;
    entries.reserve(static_cast<size_t>(class_entries(c, recurrent)) + 2 * static_cast<size_t>(m));
    for (int64_t v = 0; v < N; ++v) {
        const int i = at[static_cast<size_t>(v)];
        if (i < 0) continue;
        if (i != m - 1) entries.emplace_back(i, i, 1.0);
        entries.emplace_back(m - 1, i, 1.0);
        const StateIndex st = decompose_state(static_cast<int>(v % c.n), c.nb, c.nmpr);
        const int iy = st.iy;
        const int impr = st.impr;
        for (int64_t k = c.begin[static_cast<size_t>(v)]; k < c.begin[static_cast<size_t>(v + 1)]; ++k) {
            const Move& mv = c.moves[static_cast<size_t>(k)];
            // The target's node at exogenous point 0.
            const int64_t stay = mv.to - state_row(iy, impr, c.nb, c.nmpr);
            for (int y : c.y_next[static_cast<size_t>(iy)])
                for (int xm : c.mpr_next[static_cast<size_t>(impr)]) {
                    const int j = at[static_cast<size_t>(stay + state_row(y, xm, c.nb, c.nmpr))];
                    if (j == m - 1) continue;
                    entries.emplace_back(j, i, -mv.p * parms.P_y[static_cast<size_t>(iy * c.ny + y)] *
                                                   parms.P_mpr[static_cast<size_t>(impr * c.nmpr + xm)]);
                }
        }
    }
    Eigen::SparseMatrix<double> A(m, m);
    A.setFromTriplets(entries.begin(), entries.end());
    Eigen::SparseLU<Eigen::SparseMatrix<double>, Eigen::COLAMDOrdering<int>> lu;
    lu.compute(A);
    if (lu.info() != Eigen::Success) {
        console::print("Error: the sparse LU factorisation of the chain failed: %s\n", lu.lastErrorMessage().c_str());
        return 1;
    }
    Eigen::VectorXd b = Eigen::VectorXd::Zero(m);
    b(m - 1) = 1.0;
    const Eigen::VectorXd solution = lu.solve(b);
    std::fill(x.begin(), x.end(), 0.0);
    double total = 0.0;
    for (int64_t v = 0; v < N; ++v) {
        const int i = at[static_cast<size_t>(v)];
        if (i < 0) continue;
        // Rounding can leave a probability of order 1e-17 below 0.
        x[static_cast<size_t>(v)] = std::max(0.0, solution(i));
        total += x[static_cast<size_t>(v)];
    }
    for (double& xv : x) xv /= total;
    return 0;
}

int compute(const Parms& parms, const Partition& part, StationaryDistribution& dist)
{
    Chain c;
    if (build_chain(parms, part, c)) return 1;
    std::vector<char> recurrent;
    int period = 1;
    if (const int status = closed_class(c, recurrent, period)) return status;

    using RowMatrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
    const Eigen::Map<const RowMatrix> Py(parms.P_y.data(), c.ny, c.ny);
    const Eigen::Map<const RowMatrix> Px(parms.P_mpr.data(), c.nmpr, c.nmpr);

    const size_t N = static_cast<size_t>(2 * c.n);
    const long members = std::count(recurrent.begin(), recurrent.end(), 1);
    // The start puts uneven weights on the closed class, so that every slow
    // mode of the chain shows in the changes (from an even start, a mode
    // that is odd in some symmetry of the model would not, and the estimate
    // below would miss it).
    std::vector<double> x(N, 0.0), y(N, 0.0), work(N, 0.0);
    double start = 0.0;
    for (size_t v = 0; v < N; ++v) {
        const double golden = 0.6180339887498949 * static_cast<double>(v);
        x[v] = recurrent[v] ? 0.5 + (golden - std::floor(golden)) : 0.0;
        start += x[v];
    }
    for (double& xv : x) xv /= start;

    // A periodic class does not converge under P itself; (I + P) / 2 has the
    // same stationary distribution and is aperiodic.
    const bool lazy = period > 1;
    // The changes of the last kWindow + 1 iterations. Over a window the
    // change contracts by rate^kWindow, with rate the modulus of the chain's
    // second eigenvalue (the geometric mean absorbs the oscillations of
    // complex eigenvalues), so the distance to the limit is about the largest
    // recent change times rate / (1 - rate).
    constexpr int kWindow = 10;
    double changes[kWindow + 1] = {0.0};
    double rate = 0.0;
    int it = 0;
    double bound = INFINITY;
    while (it < kStationaryMaxIterations) {
        if (interrupt::pending()) return 1;
        step(c, Py, Px, x, y, work);
        ++it;
        double total = 0.0;
        for (size_t v = 0; v < N; ++v) {
            if (lazy) y[v] = 0.5 * (x[v] + y[v]);
            total += y[v];
        }
        double change = 0.0;
        for (size_t v = 0; v < N; ++v) {
            y[v] /= total;
            change += std::fabs(y[v] - x[v]);
        }
        x.swap(y);
        if (change == 0.0) {
            bound = 0.0;
            break;
        }
        changes[it % (kWindow + 1)] = change;
        if (it <= kWindow) continue;
        const double oldest = changes[(it + 1) % (kWindow + 1)];
        rate = std::pow(change / oldest, 1.0 / kWindow);
        if (rate < 1.0) {
            bound = *std::max_element(changes, changes + kWindow + 1) * rate / (1.0 - rate);
            if (bound <= kStationaryTolerance) break;
        }
        // Stop early when the iteration is not going to arrive in time.
        if (it >= 200 && !(it + std::log(kStationaryTolerance / bound) / std::log(rate) <= kStationaryMaxIterations))
            break;
    }
    bool direct = false;
    if (!(bound <= kStationaryTolerance) && class_entries(c, recurrent) <= kDirectMaxEntries) {
        if (interrupt::pending() || solve_directly(c, parms, recurrent, x)) return 1;
        // Its error: the L1 change of one more step.
        step(c, Py, Px, x, y, work);
        bound = 0.0;
        for (size_t v = 0; v < N; ++v) bound += std::fabs(y[v] - x[v]);
        direct = true;
    }
    if (!(bound <= kStationaryTolerance)) {
        console::print("Error: the stationary distribution was not found to %g after %d iterations (estimated error "
                       "%g, contraction %g per iteration); the chain is too large to solve directly.\n",
                       kStationaryTolerance, it, bound, rate);
        return 1;
    }
    dist.good.assign(x.begin(), x.begin() + c.n);
    dist.in_default.assign(x.begin() + c.n, x.end());
    dist.iterations = it;
    dist.direct = direct;
    dist.error_bound = bound;
    dist.rate = rate;
    dist.recurrent_states = members;
    dist.period = period;
    return 0;
}

}  // namespace

StationaryOutcome ComputeStationary(const Parms& parms, const Partition& partition, StationaryDistribution& dist)
{
    try {
        const int status = compute(parms, partition, dist);
        return status == 0 ? StationaryOutcome::Found
                           : (status == 2 ? StationaryOutcome::NotUnique : StationaryOutcome::Failed);
    } catch (const std::bad_alloc&) {
        console::print("Error: unable to allocate host memory for the chain of the solved model.\n");
        return StationaryOutcome::Failed;
    }
}

Refusal ComputeChain(const Parms& parms, const SolutionView& solution, Partition& partition,
                     StationaryDistribution& dist, int device)
{
    if (Refusal r = PartitionPolicy(parms, solution, partition, device)) return r;
    switch (ComputeStationary(parms, partition, dist)) {
    case StationaryOutcome::Found: return {};
    case StationaryOutcome::NotUnique:
        return {"NotUnique", "The chain of the solved model has no unique stationary distribution."};
    case StationaryOutcome::Failed: break;
    }
    return FailureOrInterrupt({"NotFound", "Error computing the stationary distribution."});
}
