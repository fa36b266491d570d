// Per-state kernel launch, the stages of a pass and constant upload for both
// backends.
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
// sequence in one parallel region, its threads meeting at a TeamBarrier
// between stages.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstring>
#include <tuple>
#include <vector>

#include "platform/device_reduce.h"

#ifdef __CUDACC__
#include <cuda_runtime.h>
#else
#include <omp.h>

#include "platform/kernel_profile.h"
#include "platform/team_barrier.h"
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

// The largest entry of each of the arrays of n doubles (device memory) and its
// position into the host *out[i]; NaN orders above every number and the
// lowest position wins among equal largest entries, as in max_element.
struct Maxima {
    const char* name;
    int n;
    std::vector<const double*> arrays;
    std::vector<Largest*> out;
};

// ceil(n / 128) blocks, formed as the double n * 0.0078125 rounded up.
inline int block_count(int n) { return static_cast<int>(std::ceil(n * 0.0078125)); }

#ifdef __CUDACC__

// Prints "<operation> <what> failed: <CUDA error string>".
void report_cuda_failure(const char* operation, const char* what, cudaError_t status);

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

template <class Body>
int run_stage(const Stage<Body>& s)
{
    return launch(s.name, s.count, s.body) || synchronize(s.name);
}

template <class... Bodies>
int run_stage(const Fused<Bodies...>& f)
{
    const int launched =
        std::apply([&f](const Bodies&... body) { return (... || launch(f.name, f.count, body)); }, f.bodies);
    return launched || synchronize(f.name);
}

inline int run_stage(const Maxima& m)
{
    for (size_t i = 0; i < m.arrays.size(); ++i) *m.out[i] = max_element(m.arrays[i], m.n);
    return 0;
}

// Runs the stages in order; 0, or 1 after printing which one failed.
template <class... Stages>
int run_stages(const Stages&... stages)
{
    return (... || run_stage(stages));
}

template <class T>
int upload_constant(T& symbol, const void* src, size_t bytes, const char* name)
{
    cudaError_t status = cudaMemcpyToSymbol(symbol, src, bytes, 0, cudaMemcpyHostToDevice);
    if (status == cudaSuccess) return 0;
    report_cuda_failure("copy to the device constant", name, status);
    return 1;
}

#else

// Dynamic scheduling: the work per state of the Bellman step varies by orders
// of magnitude across the debt grid. About eight chunks per thread balance it,
// while chunks of at least 16 states keep the scheduling cost of the cheap
// kernels small. A launch of a single chunk runs on the calling thread.
inline int chunk_size(int n)
{
    const int chunk = n / (8 * omp_get_max_threads());
    return chunk > 16 ? chunk : 16;
}

template <class Body>
int launch(const char* kernel, int n, Body body)
{
    const profile::Scope timed(kernel);
    const int chunk = chunk_size(n);
#pragma omp parallel for schedule(dynamic, chunk) if (n > chunk)
    for (int t = 0; t < n; ++t) body(t);
    return 0;
}

// One run of a sequence of stages, as seen by one thread of its team.
struct Team {
    TeamBarrier& barrier;
    int thread;
    int threads;
    Largest* partial;  // kMaxMaxima partial maxima per thread
    double& mark;     // when the previous stage ended (profile)
};

// At most this many arrays in one Maxima stage.
constexpr size_t kMaxMaxima = 16;

// Thread 0 books the time since the previous stage ended to `name`.
inline void book_stage(const Team& team, const char* name)
{
    if (team.thread != 0 || !profile::enabled()) return;
    const double now = profile::now();
    profile::add(name, now - team.mark);
    team.mark = now;
}

template <class Body>
void run_in_team(const Stage<Body>& s, const Team& team)
{
    const int chunk = chunk_size(s.count);
#pragma omp for schedule(dynamic, chunk) nowait
    for (int t = 0; t < s.count; ++t) s.body(t);
    team.barrier.wait(team.threads);
    book_stage(team, s.name);
}

template <class... Bodies>
void run_in_team(const Fused<Bodies...>& f, const Team& team)
{
    const int chunk = chunk_size(f.count);
#pragma omp for schedule(dynamic, chunk) nowait
    for (int t = 0; t < f.count; ++t) std::apply([t](const Bodies&... body) { (body(t), ...); }, f.bodies);
    team.barrier.wait(team.threads);
    book_stage(team, f.name);
}

// Folds an entry found after those of `best` into it: it replaces them only
// when it orders strictly above (a larger number, or a NaN over a number), so
// that the first of equal largest entries stays. Index -1: nothing seen yet.
inline void fold_later(Largest& best, double value, int index)
{
    if (best.index < 0 || (best.value == best.value && (value > best.value || value != value))) best = {value, index};
}

// Each thread folds a contiguous block of the entries, the blocks in thread
// order; thread 0 then folds the threads' results in that order, so value
// and position are those of a scan from the first entry.
inline void run_in_team(const Maxima& m, const Team& team)
{
    const size_t k = m.arrays.size();
    Largest* mine = team.partial + static_cast<size_t>(team.thread) * kMaxMaxima;
    for (size_t i = 0; i < k; ++i) mine[i] = {-INFINITY, -1};
#pragma omp for schedule(static) nowait
    for (int t = 0; t < m.n; ++t)
        for (size_t i = 0; i < k; ++i) fold_later(mine[i], m.arrays[i][t], t);
    team.barrier.wait(team.threads);
    if (team.thread != 0) return;
    for (size_t i = 0; i < k; ++i) {
        Largest best{-INFINITY, -1};
        for (int th = 0; th < team.threads; ++th) {
            const Largest& p = team.partial[static_cast<size_t>(th) * kMaxMaxima + i];
            if (p.index >= 0) fold_later(best, p.value, p.index);
        }
        *m.out[i] = best;
    }
    book_stage(team, m.name);
}

// Runs the stages in order in one parallel region; returns 0.
template <class... Stages>
int run_stages(const Stages&... stages)
{
    const int max_threads = omp_get_max_threads();
    std::vector<Largest> partial(static_cast<size_t>(max_threads) * kMaxMaxima);
    double mark = profile::enabled() ? profile::now() : 0.0;
    TeamBarrier barrier;
#pragma omp parallel num_threads(max_threads)
    {
        // The team can be smaller than asked for (a nested call, a thread
        // limit); its own size is what the barrier counts.
        const Team team{barrier, omp_get_thread_num(), omp_get_num_threads(), partial.data(), mark};
        (run_in_team(stages, team), ...);
    }
    return 0;
}

template <class T>
int upload_constant(T& symbol, const void* src, size_t bytes, const char*)
{
    std::memcpy(&symbol, src, bytes);
    return 0;
}

#endif

}  // namespace device
