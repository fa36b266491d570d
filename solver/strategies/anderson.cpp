/*
 * Turns the passes of a damped solve into an accelerated iteration. After each pass the hook calls
 * step, which records the map value and residual, updates the inner products of the residual
 * differences, solves a small least-squares problem on the host and mixes the next point on the
 * device. AndersonRun carries the history from pass to pass, so calls must follow the order of the
 * passes and one run serves one solve.
 */
#include "solver/strategies/anderson.h"

#include <cmath>

#include "platform/console.h"
#include "platform/device_launch.h"
#include "platform/hostdev.h"
#include "solver/iterate_once.h"

namespace {

// Small enough that the sums spread over the threads of a pass.
constexpr int kChunk = 256;

int allocate(AndersonRun& r, int n)
{
    r.n = n;
    r.N = kQuantities * n;
    const size_t N = static_cast<size_t>(r.N);
    const int m = r.settings.memory;
    // Rounds up so that a partial last chunk counts: N = 1000 gives 1255 / 256 = 4 chunks, the
    // last with 232 items.
    const int chunks = (r.N + kChunk - 1) / kChunk;
    // Each chunk needs up to 2m + 1 sums: the newest difference against each column, each column
    // against the residual, and the residual's square.
    if (r.x.allocate(N, "the accelerated point") || r.g.allocate(N, "the accelerated map value") ||
        r.f.allocate(N, "the accelerated residual") ||
        r.partials.allocate(static_cast<size_t>(chunks) * static_cast<size_t>(2 * m + 1), "the accelerated sums"))
        return 1;
    for (int j = 0; j < m; ++j)
        if (r.dG[j].allocate(N, "the accelerated differences") || r.dF[j].allocate(N, "the accelerated differences"))
            return 1;
    r.gram.assign(static_cast<size_t>(m * m), 0.0);
    return 0;
}

AndersonColumns columns_of(const AndersonRun& r)
{
    AndersonColumns h{r.x.get(), r.g.get(), r.f.get(), {}, {}};
    // Only the first `memory` columns are allocated, so kernels may index no further; step keeps
    // both slot and columns within that bound.
    for (int j = 0; j < kAndersonMaxMemory; ++j) {
        h.dG[j] = r.dG[j].get();
        h.dF[j] = r.dF[j].get();
    }
    return h;
}

// Solves (A + lambda I) y = b for the symmetric positive semi-definite A of
// order m by Cholesky; lambda scales with A's largest diagonal entry. Returns
// false when A is too ill-conditioned even so.
bool solve_normal(std::vector<double> a, std::vector<double> b, int m, std::vector<double>& y)
{
    double largest = 0;
    for (int j = 0; j < m; ++j) largest = std::fmax(largest, a[static_cast<size_t>(j * m + j)]);
    // An all-zero diagonal means that no residual changed, which leaves nothing to solve for.
    if (!(largest > 0)) return false;
    for (int j = 0; j < m; ++j) a[static_cast<size_t>(j * m + j)] += 1e-10 * largest;
    // Factors in place: the lower triangle of `a` becomes L with A = L L'. Leaving the tiny shift
    // aside, A = [4 2; 2 5] gives L = [2 0; 1 2].
    for (int j = 0; j < m; ++j) {
        for (int k = 0; k < j; ++k) {
            double s = a[static_cast<size_t>(j * m + k)];
            for (int l = 0; l < k; ++l) s -= a[static_cast<size_t>(j * m + l)] * a[static_cast<size_t>(k * m + l)];
            a[static_cast<size_t>(j * m + k)] = s / a[static_cast<size_t>(k * m + k)];
        }
        double d = a[static_cast<size_t>(j * m + j)];
        for (int l = 0; l < j; ++l) d -= a[static_cast<size_t>(j * m + l)] * a[static_cast<size_t>(j * m + l)];
        // A pivot this small means nearly dependent columns. The negated test also rejects a NaN
        // pivot, which d <= limit would let through.
        if (!(d > 1e-14 * largest)) return false;
        a[static_cast<size_t>(j * m + j)] = std::sqrt(d);
    }
    // Forward substitution, overwriting b with the solution of L z = b. For the L above and b =
    // (8, 12), z = (4, 4).
    for (int j = 0; j < m; ++j) {
        double s = b[static_cast<size_t>(j)];
        for (int l = 0; l < j; ++l) s -= a[static_cast<size_t>(j * m + l)] * b[static_cast<size_t>(l)];
        b[static_cast<size_t>(j)] = s / a[static_cast<size_t>(j * m + j)];
    }
    y.assign(static_cast<size_t>(m), 0.0);
    // Back substitution with L', hence the swapped index l * m + j. From z = (4, 4) it gives y =
    // (1, 2), and A y is (8, 12) again.
    for (int j = m - 1; j >= 0; --j) {
        double s = b[static_cast<size_t>(j)];
        for (int l = j + 1; l < m; ++l) s -= a[static_cast<size_t>(l * m + j)] * y[static_cast<size_t>(l)];
        y[static_cast<size_t>(j)] = s / a[static_cast<size_t>(j * m + j)];
    }
    return true;
}

int step(AndersonRun& r, int iter, StateArrays& a)
{
    const int n = r.n, N = r.N, m = r.settings.memory;
    IteratedArrays it{};
    for (int q = 0; q < kQuantities; ++q) it.q[q] = IteratedArray(a, q);
    const AndersonColumns h = columns_of(r);

    // The map value and residual of this pass; a difference column once a
    // previous residual exists.
    const int slot = r.residual ? r.next_slot : -1;
    // Must finish over all N items before the dot products, which read the column written here.
    if (device::run_stages(
            device::stage("anderson_record", N, [=] LIQ_LAMBDA(int i) { anderson_record(i, n, it, h, slot); })))
        return 1;
    int columns = 0;
    AndersonGamma gamma{};
    if (r.residual) {
        // Columns fill slots 0, 1, ... and then the oldest is replaced: with m = 5 the sixth
        // difference goes to slot 0. A restart sets next_slot to 0 too, so the columns held are
        // exactly 0 ... columns - 1.
        r.columns = r.columns < m ? r.columns + 1 : m;
        r.next_slot = (r.next_slot + 1) % m;
        columns = r.columns;
        const int width = 2 * columns + 1;
        const int chunks = (N + kChunk - 1) / kChunk;
        double* partials = r.partials.get();
        std::vector<double> sums(static_cast<size_t>(chunks) * static_cast<size_t>(width));
        if (device::run_stages(device::stage(
                "anderson_dots", chunks,
                [=] LIQ_LAMBDA(int c) { anderson_dots(c, kChunk, N, h, columns, slot, partials); })) ||
            device::copy_to_host(sums.data(), partials, sums.size() * sizeof(double), "the accelerated sums"))
            return 1;
        std::vector<double> total(static_cast<size_t>(width), 0.0);
        for (int c = 0; c < chunks; ++c)
            for (int k = 0; k < width; ++k) total[static_cast<size_t>(k)] += sums[static_cast<size_t>(c * width + k)];
        // Only products with the replaced column have changed, so one row and its mirror are
        // refreshed and the rest of the matrix is reused.
        for (int j = 0; j < columns; ++j)
            r.gram[static_cast<size_t>(j * m + slot)] = r.gram[static_cast<size_t>(slot * m + j)] =
                total[static_cast<size_t>(j)];
        const double norm = std::sqrt(total[static_cast<size_t>(2 * columns)]);
        // A smallest of 0 means no norm is recorded yet, so the first cannot trigger a restart.
        // With smallest 0.02 and restart 10, a norm of 0.25 exceeds 0.2, drops the history and
        // becomes the new smallest.
        const bool restart = r.smallest > 0 && norm > r.settings.restart * r.smallest;
        r.smallest = (r.smallest > 0 && !restart) ? std::fmin(r.smallest, norm) : norm;
        // gram keeps row length m while A is packed to `columns`: with m = 5 and two columns,
        // entry (1, 0) moves from index 5 to index 2.
        std::vector<double> A(static_cast<size_t>(columns * columns)), b(static_cast<size_t>(columns)), y;
        for (int j = 0; j < columns; ++j) {
            b[static_cast<size_t>(j)] = total[static_cast<size_t>(columns + j)];
            for (int k = 0; k < columns; ++k)
                A[static_cast<size_t>(j * columns + k)] = r.gram[static_cast<size_t>(j * m + k)];
        }
        // A failed factorization drops the history just as a grown residual does. During warmup
        // the history is kept and only the step is withheld.
        if (restart || !solve_normal(A, b, columns, y)) {
            ++r.restarts;
            r.columns = 0;
            r.next_slot = 0;
            columns = 0;
        } else if (iter > r.settings.warmup) {
            for (int j = 0; j < columns; ++j) gamma.v[j] = y[static_cast<size_t>(j)];
            ++r.accelerated;
        } else {
            columns = 0;
        }
    }
    // The first pass's residual is against a point the run never saw.
    r.residual = r.primed;
    // These flags delay the start: the first call sets primed, the second sets residual, and the
    // third records the first difference column, so no step is accelerated before then.
    r.primed = true;
    return device::run_stages(
        device::stage("anderson_mix", N, [=] LIQ_LAMBDA(int i) { anderson_mix(i, n, it, h, columns, gamma); }));
}

}  // namespace

PassHook AndersonHook(AndersonRun& run)
{
    PassHook hook;
    hook.after = [&run](int iter, const PassErrors&, StateArrays& a, bool&) {
        // The number of states is known only once the solve's arrays exist, so the first call
        // allocates; N == 0 marks a run not yet set up.
        if (run.N == 0 && allocate(run, static_cast<int>(a.CVD.size()))) return 1;
        return step(run, iter, a);
    };
    return hook;
}
