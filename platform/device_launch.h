// Per-state kernel launch and the stages of a pass, for both backends.
//
// A kernel is a per-state body `body(t)` for the flat state index t, which
// may assume 0 <= t < n: the launch runs it for exactly those t. The CUDA
// backend runs it as one thread per state in blocks of 128 threads, whose
// threads past the last state return at once; the CPU backend runs it for
// every t in [0, n) with OpenMP. Callers pass a lambda marked LIQ_LAMBDA that
// calls one kernel body.
//
// A pass is a sequence of stages, each a kernel over its own count of items
// that starts once the previous stage has finished everywhere, and possibly
// a last stage of maxima. The CUDA backend launches and waits for each stage
// in turn and takes each maximum with Thrust; the CPU backend runs the whole
// sequence on a StageTeam of threads, each stage ending when its last chunk
// is done (platform/stage_team.h).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/device_reduce.h"
#include "platform/device_runtime.h"
#include "platform/hostdev.h"

#ifdef __CUDACC__
#include <cuda_runtime.h>
#else
#include <omp.h>

#include <atomic>

#include "platform/interrupt.h"
#include "platform/kernel_profile.h"
#include "platform/stage_team.h"
#endif

namespace device {

constexpr int kThreadsPerBlock = 128;

// One stage of a pass: body(i) for every i in [0, count).
template <class Body>
struct Stage {
    const char* name;
    int count;
    Body body;
};
template <class Body>
Stage<Body> stage(const char* name, int count, Body body)
{
    return {name, count, body};
}

// Several kernels over the same items, where item i of each reads nothing
// that another writes at an item other than i: the CUDA backend launches them
// back to back and waits once, the CPU backend runs them item by item.
template <class... Bodies>
struct Fused {
    const char* name;
    int count;
    std::tuple<Bodies...> bodies;
};
template <class... Bodies>
Fused<Bodies...> fused(const char* name, int count, Bodies... bodies)
{
    return {name, count, std::tuple<Bodies...>(bodies...)};
}

// A stage over `count` states in rows of `row` states (count a multiple of
// `row`, the number of rows a multiple of `step`), whose body takes a run of
// states of one row: body(t, k) for the states t .. t + k - 1,
// 1 <= k <= `run`. The CUDA backend runs one state per thread, body(t, 1).
// The CPU backend cuts each row into runs of `run` states from its start and
// takes them column by column: the runs at the same place of rows a,
// a + step, a + 2 step, ... one after the other, for each a < step in turn.
// A body that reads the same rows for rows a step apart (the expectations
// over the next TFP point read one column for every current TFP point) so
// finds them in cache; with step the number of rows, the runs come in the
// order of the states.
template <class Body>
struct Rows {
    const char* name;
    int count;
    int row;
    int run;
    int step;
    Body body;

    int runs_per_row() const { return (row + run - 1) / run; }
    int runs() const { return count / row * runs_per_row(); }
    // The first state and the length of run u in the order above.
    void run_at(int u, int& t, int& k) const
    {
        const int column_rows = count / row / step;
        const int b = u % column_rows;
        const int rest = u / column_rows;
        const int j = rest % runs_per_row();
        const int a = rest / runs_per_row();
        t = (a + step * b) * row + j * run;
        k = row - j * run < run ? row - j * run : run;
    }
};
template <class Body>
Rows<Body> rows(const char* name, int count, int row, int run, int step, Body body)
{
    return {name, count, row, run, step, body};
}

// The largest entry of each of the arrays of n doubles (device memory) and its
// position into the host *out[i]; NaN orders above every number and the
// lowest position wins among equal largest entries, as in max_element.
struct Maxima {
    const char* name;
    int n;
    std::vector<const double*> arrays;
    std::vector<Largest*> out;
};

// The stage that ends a pass: whole rows of states, each row run by one
// thread from its sums to its maxima, so that what the pass computes last
// moves between the cores once. For each row: `sums`, a stage of row runs
// whose body may read, at any row, what earlier stages wrote; then each of
// `parts` (a Stage or Fused over the same states) in turn over the row, a
// part's item t reading what the sums and the parts before it wrote at the
// states of t's row; last the maxima of `maxima.arrays` over the row's
// states. The CUDA backend launches the sums and the parts in turn, waits
// once, and takes the maxima with Thrust.
//
// The CPU backend's items are blocks of rows of one column (rows sums.step
// apart), the blocks of every column of the first rows first, and a block
// takes its sums column by column (the run at the same place of each of its
// rows in turn): the sums of the rows of one column read the same rows, so
// in a tall block each run of them comes from memory once rather than once
// per row (the largest grids, whose rows the sums read do not fit in a
// core's cache, need that). The blocks are as tall as leave about eight
// per thread of the team, which balance the stage; with one row each, the
// rows come in the order of the states. The maxima of each chunk of items
// are folded in chunk order.
template <class Sums, class... Parts>
struct RowStage {
    const char* name;
    Rows<Sums> sums;
    std::tuple<Parts...> parts;
    Maxima maxima;

    int column_rows() const { return sums.count / sums.row / sums.step; }
    // Rows of a block, and the blocks, for a team of `threads`.
    int block(int threads) const
    {
        const int rows = sums.count / sums.row / (8 * threads);
        return rows < 1 ? 1 : rows < column_rows() ? rows : column_rows();
    }
    int items(int threads) const { return (column_rows() + block(threads) - 1) / block(threads) * sums.step; }
};
template <class Sums, class... Parts>
RowStage<Sums, Parts...> row_stage(const char* name, Rows<Sums> sums, Maxima maxima, Parts... parts)
{
    return {name, sums, std::tuple<Parts...>(parts...), std::move(maxima)};
}

// ceil(n / 128) blocks, formed as the double n * 0.0078125 rounded up.
inline int block_count(int n) { return static_cast<int>(std::ceil(n * 0.0078125)); }

// A kernel body shifted to start at item `begin`.
template <class Body>
struct Shifted {
    int begin;
    Body body;
    LIQ_DEVICE void operator()(int t) const { body(begin + t); }
};

#ifdef __CUDACC__

// Status of the last launch of `kernel`, reported as above; 0 when it started.
int check_launch(const char* kernel);

template <class Body>
__global__ void per_state_kernel(int n, Body body)
{
    const int t = static_cast<int>(blockIdx.x * blockDim.x + threadIdx.x);
    if (t < n) body(t);
}

// Launches `body` on the default stream; the caller synchronises.
template <class Body>
int launch(const char* kernel, int n, Body body)
{
    per_state_kernel<<<block_count(n), kThreadsPerBlock>>>(n, body);
    return check_launch(kernel);
}

int synchronize(const char* after);

// The launches of a stage, not waited for.
template <class Body>
int launch_stage(const Stage<Body>& s)
{
    return launch(s.name, s.count, s.body);
}

template <class... Bodies>
int launch_stage(const Fused<Bodies...>& f)
{
    return std::apply([&f](const Bodies&... body) { return (... || launch(f.name, f.count, body)); }, f.bodies);
}

template <class Body>
struct OneStateRuns {
    Body body;
    __device__ void operator()(int t) const { body(t, 1); }
};

template <class Body>
int launch_stage(const Rows<Body>& r)
{
    return launch(r.name, r.count, OneStateRuns<Body>{r.body});
}

template <class S>
int run_stage(const S& s)
{
    return launch_stage(s) || synchronize(s.name);
}

inline int run_stage(const Maxima& m)
{
    for (size_t i = 0; i < m.arrays.size(); ++i) *m.out[i] = max_element(m.arrays[i], m.n);
    return 0;
}

// The kernels of one stream run in the order of their launches, so the
// parts need no wait between them: one after the last, then the maxima.
template <class Sums, class... Parts>
int run_stage(const RowStage<Sums, Parts...>& r)
{
    const int launched =
        launch_stage(r.sums) || std::apply([](const Parts&... part) { return (... || launch_stage(part)); }, r.parts);
    return launched || synchronize(r.name) || run_stage(r.maxima);
}

// Runs the stages in order; 0, or 1 after printing which one failed.
template <class... Stages>
int run_stages(const Stages&... stages)
{
    return (... || run_stage(stages));
}

#else

// Chunks of a loop over n items of at least `states` states each for a team
// of `threads`: the work per state of the Bellman step varies by orders of
// magnitude across the debt grid. About eight chunks per thread balance it,
// while chunks of at least 16 states keep the scheduling cost of the cheap
// kernels small. A launch of a single chunk runs on the calling thread.
inline int chunk_size(int n, int threads, int states = 1)
{
    const int least = (16 + states - 1) / states;
    const int chunk = n / (8 * threads);
    return chunk > least ? chunk : least;
}

template <class Body>
int launch(const char* kernel, int n, Body body)
{
    const profile::Scope timed(kernel);
    const int threads = std::min(omp_get_max_threads(), kMaxThreads);
    const int chunk = chunk_size(n, threads);
#pragma omp parallel for schedule(dynamic, chunk) num_threads(threads) if (n > chunk)
    for (int t = 0; t < n; ++t) body(t);
    return 0;
}

// At most this many arrays in one Maxima stage.
constexpr size_t kMaxMaxima = 16;

// Thread 0 of a run books the time since the previous stage ended to `name`.
inline void book_stage(int thread, double& mark, const char* name)
{
    if (thread != 0 || !profile::enabled()) return;
    const double now = profile::now();
    profile::add(name, now - mark);
    mark = now;
}

// Whether a run of stages over many items is to stop: thread 0 (the caller)
// asks for the user's request (platform/interrupt.h) between its chunks, at
// most every kStopCheckSeconds, and once it is open every thread skips the
// chunks left, so that a pass over a large grid ends soon after a Ctrl-C;
// its caller asks again after the pass and reports the stop, and discards
// what the pass left. Runs over fewer than kStopCheckItems items never ask:
// their passes are short, and how often a run asks does not depend on its
// timing.
constexpr int kStopCheckItems = 1 << 15;
constexpr double kStopCheckSeconds = 0.1;

class StopCheck {
public:
    explicit StopCheck(int items) : asks_(items >= kStopCheckItems), next_(asks_ ? profile::now() + kStopCheckSeconds : 0)
    {
    }
    void after_chunk(int thread)
    {
        if (thread != 0 || !asks_ || profile::now() < next_) return;
        next_ = profile::now() + kStopCheckSeconds;
        if (interrupt::pending()) stopped_.store(true, std::memory_order_relaxed);
    }
    bool stopped() const { return stopped_.load(std::memory_order_relaxed); }

private:
    bool asks_;
    double next_;
    std::atomic<bool> stopped_{false};
};

// Runs chunks of the stage of `gate` (chunk c holds the items [c * chunk,
// min(count, (c + 1) * chunk)), run as run(c, begin, end)) until none is
// left, skipping them once `stop` says so; the thread that finishes the last
// one calls last() and opens the gate. Returns once the gate is open.
template <class Run, class Last>
void run_chunks(StageGate& gate, int thread, int count, int chunk, StopCheck& stop, Run run, Last last)
{
    for (int c = gate.claim(thread); c < gate.chunks(); c = gate.claim(thread)) {
        const int begin = c * chunk;
        const int end = count - begin > chunk ? begin + chunk : count;
        if (!stop.stopped()) {
            run(c, begin, end);
            stop.after_chunk(thread);
        }
        if (gate.finish()) {
            last();
            gate.open();
        }
    }
    gate.wait();
}

// The items of a stage on a team of `threads`.
template <class Body>
int items(const Stage<Body>& s, int)
{
    return s.count;
}
template <class... Bodies>
int items(const Fused<Bodies...>& f, int)
{
    return f.count;
}
inline int items(const Maxima& m, int) { return m.n; }
template <class Body>
int items(const Rows<Body>& r, int)
{
    return r.runs();
}
template <class Sums, class... Parts>
int items(const RowStage<Sums, Parts...>& r, int threads)
{
    return r.items(threads);
}

// The states of a stage.
template <class S>
int states(const S& s)
{
    return items(s, 1);
}
template <class Body>
int states(const Rows<Body>& r)
{
    return r.count;
}
template <class Sums, class... Parts>
int states(const RowStage<Sums, Parts...>& r)
{
    return r.sums.count;
}

// The fewest states of one item of a stage.
template <class S>
int states_per_item(const S&)
{
    return 1;
}
template <class Body>
int states_per_item(const Rows<Body>& r)
{
    return r.run < r.row ? r.run : r.row;
}
template <class Sums, class... Parts>
int states_per_item(const RowStage<Sums, Parts...>& r)
{
    return r.sums.row;
}

// Items [begin, end) of a stage of states.
template <class Body>
void run_items(const Stage<Body>& s, int begin, int end)
{
    for (int t = begin; t < end; ++t) s.body(t);
}
template <class... Bodies>
void run_items(const Fused<Bodies...>& f, int begin, int end)
{
    for (int t = begin; t < end; ++t) std::apply([t](const Bodies&... body) { (body(t), ...); }, f.bodies);
}

template <class Body>
void run_in_team(const Stage<Body>& s, StageGate& gate, int thread, int chunk, int, StopCheck& stop, Largest*)
{
    run_chunks(gate, thread, s.count, chunk, stop, [&s](int, int begin, int end) { run_items(s, begin, end); }, [] {});
}

template <class... Bodies>
void run_in_team(const Fused<Bodies...>& f, StageGate& gate, int thread, int chunk, int, StopCheck& stop, Largest*)
{
    run_chunks(gate, thread, f.count, chunk, stop, [&f](int, int begin, int end) { run_items(f, begin, end); }, [] {});
}

template <class Body>
void run_in_team(const Rows<Body>& r, StageGate& gate, int thread, int chunk, int, StopCheck& stop, Largest*)
{
    run_chunks(
        gate, thread, r.runs(), chunk, stop,
        [&r](int, int begin, int end) {
            for (int u = begin; u < end; ++u) {
                int t, k;
                r.run_at(u, t, k);
                r.body(t, k);
            }
        },
        [] {});
}

// Folds an entry found after those of `best` into it: it replaces them only
// when it orders strictly above (a larger number, or a NaN over a number), so
// that the first of equal largest entries stays. Index -1: nothing seen yet.
inline void fold_later(Largest& best, double value, int index)
{
    if (best.index < 0 || (best.value == best.value && (value > best.value || value != value))) best = {value, index};
}

// Folds the largest entry of some states, `found`, into `best`, in either
// order of the two: it replaces `best` when it orders above it, or the same
// at a lower position. Index -1: nothing seen yet (in either).
inline void fold(Largest& best, const Largest& found)
{
    if (found.index < 0) return;
    const bool nan = found.value != found.value;
    const bool best_nan = best.value != best.value;
    const bool above = best_nan ? false : nan || found.value > best.value;
    const bool same = nan ? best_nan : !best_nan && found.value == best.value;
    if (best.index < 0 || above || (same && found.index < best.index)) best = found;
}

// The maxima of `m` from the partials of `chunks` chunks (kMaxMaxima per
// chunk in `partial`), each of some of the states.
inline void fold_partials(const Maxima& m, const Largest* partial, int chunks)
{
    for (size_t i = 0; i < m.arrays.size(); ++i) {
        Largest best{-INFINITY, -1};
        for (int c = 0; c < chunks; ++c) fold(best, partial[static_cast<size_t>(c) * kMaxMaxima + i]);
        *m.out[i] = best;
    }
}

// Each chunk folds its entries into its own partial maxima; the thread that
// finishes the last chunk folds the partials, so value and position are
// those of a scan from the first entry, whichever threads ran the chunks.
inline void run_in_team(const Maxima& m, StageGate& gate, int thread, int chunk, int, StopCheck& stop,
                        Largest* partial)
{
    const size_t k = m.arrays.size();
    run_chunks(
        gate, thread, m.n, chunk, stop,
        [&](int c, int begin, int end) {
            Largest* mine = partial + static_cast<size_t>(c) * kMaxMaxima;
            for (size_t i = 0; i < k; ++i) mine[i] = {-INFINITY, -1};
            for (int t = begin; t < end; ++t)
                for (size_t i = 0; i < k; ++i) fold_later(mine[i], m.arrays[i][t], t);
        },
        [&] { fold_partials(m, partial, gate.chunks()); });
}

// Item u is the block u / step of column u % step (RowStage); each chunk
// folds the maxima of its rows, each row scanned from its first state, into
// its own partial maxima.
template <class Sums, class... Parts>
void run_in_team(const RowStage<Sums, Parts...>& r, StageGate& gate, int thread, int chunk, int threads,
                 StopCheck& stop, Largest* partial)
{
    const int block = r.block(threads);
    const Rows<Sums>& s = r.sums;
    const Maxima& m = r.maxima;
    const size_t k = m.arrays.size();
    run_chunks(
        gate, thread, r.items(threads), chunk, stop,
        [&](int c, int begin, int end) {
            Largest* mine = partial + static_cast<size_t>(c) * kMaxMaxima;
            for (size_t i = 0; i < k; ++i) mine[i] = {-INFINITY, -1};
            for (int u = begin; u < end; ++u) {
                const int column = u % s.step;
                const int first = u / s.step * block;
                const int rows = r.column_rows() - first < block ? r.column_rows() - first : block;
                for (int j = 0; j < s.runs_per_row(); ++j)
                    for (int b = 0; b < rows; ++b) {
                        const int offset = j * s.run;
                        s.body((column + s.step * (first + b)) * s.row + offset,
                               s.row - offset < s.run ? s.row - offset : s.run);
                    }
                for (int b = 0; b < rows; ++b) {
                    const int row_begin = (column + s.step * (first + b)) * s.row;
                    const int row_end = row_begin + s.row;
                    std::apply([&](const Parts&... part) { (run_items(part, row_begin, row_end), ...); }, r.parts);
                    for (size_t i = 0; i < k; ++i) {
                        Largest row_best{-INFINITY, -1};
                        for (int t = row_begin; t < row_end; ++t) fold_later(row_best, m.arrays[i][t], t);
                        fold(mine[i], row_best);
                    }
                }
            }
        },
        [&] { fold_partials(m, partial, gate.chunks()); });
}

// Runs the stages in order on the calling thread's StageTeam (a team of its
// own when it has none), until done or asked to stop (StopCheck); returns 0.
// Every thread passes every stage's gate
// in turn, so a thread that starts late finds the stages that are done open
// and joins the first that is not.
template <class... Stages>
int run_stages(const Stages&... stages)
{
    constexpr size_t kStages = sizeof...(Stages);
    const int sizes[kStages] = {states(stages)...};
    const char* const names[kStages] = {stages.name...};
    int largest = 0;
    for (int c : sizes) largest = c > largest ? c : largest;
    StageTeam* team = StageTeam::current();
    std::optional<StageTeam> own;
    if (!team) team = &own.emplace(largest);
    const int threads = useful_threads(largest, team->threads());
    const int counts[kStages] = {items(stages, threads)...};
    const int per_item[kStages] = {states_per_item(stages)...};

    StageGate gates[kStages];
    std::vector<StageGate::Range> ranges(kStages * static_cast<size_t>(team->threads()));
    int chunks[kStages];
    size_t most_chunks = 0;
    for (size_t i = 0; i < kStages; ++i) {
        chunks[i] = chunk_size(counts[i], threads, per_item[i]);
        const int n = counts[i] / chunks[i] + (counts[i] % chunks[i] != 0);
        gates[i].reset(n, team->threads(), &ranges[i * static_cast<size_t>(team->threads())]);
        if (static_cast<size_t>(n) > most_chunks) most_chunks = static_cast<size_t>(n);
    }
    std::vector<Largest> partial(most_chunks * kMaxMaxima);
    double mark = profile::enabled() ? profile::now() : 0.0;
    StopCheck stop(largest);
    team->run([&](int thread) {
        size_t i = 0;
        ((run_in_team(stages, gates[i], thread, chunks[i], threads, stop, partial.data()),
          book_stage(thread, mark, names[i]), ++i),
         ...);
    });
    return 0;
}

#endif

// body(t) for every t in [begin, begin + n): one launch over part of the
// items, for a caller that asks between parts whether to stop.
template <class Body>
int launch_range(const char* kernel, int begin, int n, Body body)
{
    return launch(kernel, n, Shifted<Body>{begin, body});
}

}  // namespace device
