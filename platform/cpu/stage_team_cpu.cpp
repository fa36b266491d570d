// The CPU backend's stage team and its waits (stage_team.h).
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <exception>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define LIQ_CPU_RELAX() _mm_pause()
#else
#define LIQ_CPU_RELAX() ((void)0)
#endif

#include "platform/device_runtime.h"
#include "platform/stage_team.h"

namespace device {

namespace {

// Long enough to catch a stage end that is only slightly uneven, and the
// next pass after the short serial work between two, short against the time
// a sleeping thread takes to wake.
constexpr std::chrono::microseconds kSpin(40);

static_assert(sizeof(std::atomic<int>) == sizeof(int), "the futex word is the atomic's int");

void futex_wait(std::atomic<int>* word, int expected)
{
    syscall(SYS_futex, reinterpret_cast<int*>(word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

void futex_wake_all(std::atomic<int>* word)
{
    syscall(SYS_futex, reinterpret_cast<int*>(word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

thread_local StageTeam* current_team = nullptr;

}  // namespace

void Signal::store(int v)
{
    // A waiter counts itself a sleeper before it last reads the value, so
    // either it sees the new value or this sees it and wakes it.
    value_.store(v);
    if (sleepers_.load() > 0) futex_wake_all(&value_);
}

void Signal::wait_while(int v)
{
    const auto until = std::chrono::steady_clock::now() + kSpin;
    for (int i = 1;; ++i) {
        if (value_.load(std::memory_order_acquire) != v) return;
        LIQ_CPU_RELAX();
        if (i % 32 == 0 && std::chrono::steady_clock::now() > until) break;
    }
    sleepers_.fetch_add(1);
    while (value_.load() == v) futex_wait(&value_, v);
    sleepers_.fetch_sub(1);
}

StageTeam::StageTeam(int items) : outer_(current_team)
{
    const int threads = useful_threads(items, std::min(omp_get_max_threads(), kMaxThreads));
    try {
        workers_.reserve(static_cast<size_t>(threads - 1));
        for (int i = 1; i < threads; ++i) workers_.emplace_back(&StageTeam::work, this, i);
    } catch (const std::exception&) {
        // A team of the threads the system granted.
    }
    current_team = this;
}

StageTeam::~StageTeam()
{
    stop_ = true;
    round_.store(round_.load() + 1);
    for (std::thread& w : workers_) w.join();
    current_team = outer_;
}

StageTeam* StageTeam::current() { return current_team; }

void StageTeam::run_erased(const void* job, Erased call)
{
    if (workers_.empty()) {
        call(job, 0);
        return;
    }
    // The workers read these after they see the new round.
    job_ = job;
    call_ = call;
    remaining_.store(static_cast<int>(workers_.size()));
    const int round = round_.load() + 1;
    round_.store(round);
    call(job, 0);
    finished_.wait_while(round - 1);
}

void StageTeam::work(int index)
{
    int seen = 0;
    for (;;) {
        round_.wait_while(seen);
        seen = round_.load();
        if (stop_) return;
        call_(job_, index);
        if (remaining_.fetch_sub(1, std::memory_order_acq_rel) == 1) finished_.store(seen);
    }
}

}  // namespace device
