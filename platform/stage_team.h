// The threads that run the stages of the passes of a solve on the CPU
// backend, and how they wait for each other.
//
// A stage ends when its last chunk is done (a StageGate), not when every
// thread has arrived: threads claim the stage's chunks one at a time, and a
// thread that finds none left waits only for the chunks still being run. A
// thread the operating system has descheduled between stages (other work on
// a shared machine) holds nobody up: it finds the stages it missed done when
// it runs again.
//
// Every wait spins for a few tens of microseconds, which covers the usual
// imbalance at the end of a stage, and then sleeps in the kernel, so that a
// waiting thread never burns milliseconds of a core that other work, or a
// thread still running a chunk, could use. That is also why the stages run
// on a StageTeam of the library's own threads rather than in an OpenMP
// parallel region: under OpenMP's default wait policy, its threads spin at
// the end of every region and between regions, and on a busy machine the
// spinning threads take the cores that the threads they wait for need.
// The CPU backend (stage_team_cpu.cpp) implements it; the CUDA backend
// launches kernels instead, and its StageTeam does nothing.
#pragma once

#ifndef __CUDACC__
#include <atomic>
#include <thread>
#include <vector>
#endif

namespace device {

#ifdef __CUDACC__

class StageTeam {
public:
    explicit StageTeam(int) {}
};

#else

// An int that threads wait on until it changes.
class Signal {
public:
    int load() const { return value_.load(std::memory_order_acquire); }
    // Stores `v` and wakes the waiters; what the thread wrote before is
    // visible to them when they return.
    void store(int v);
    // Returns once the value differs from `v`.
    void wait_while(int v);

private:
    std::atomic<int> value_{0};
    std::atomic<int> sleepers_{0};
};

// The chunks of a stage are split into one range per thread of the team, the
// same ranges in every stage, so that a thread mostly works on the states
// whose arrays it wrote in the stage before, in its own cache. A thread
// that has finished its range takes chunks from the others' ranges, which
// keeps the stage balanced, and a descheduled thread's range is done by the
// others.
class StageGate {
public:
    // The part of a thread: chunks [next, end) are left in its range.
    struct alignas(64) Range {
        std::atomic<int> next{0};
        int end = 0;
    };

    StageGate() = default;
    StageGate(const StageGate&) = delete;
    StageGate& operator=(const StageGate&) = delete;

    // Before any thread uses the gate: the stage has `chunks` chunks, shared
    // among `threads` threads whose ranges are ranges[0 .. threads - 1].
    void reset(int chunks, int threads, Range* ranges)
    {
        chunks_ = chunks;
        threads_ = threads;
        ranges_ = ranges;
        for (int k = 0; k < threads; ++k) {
            ranges[k].next.store(static_cast<int>(static_cast<long long>(chunks) * k / threads));
            ranges[k].end = static_cast<int>(static_cast<long long>(chunks) * (k + 1) / threads);
        }
        done_.store(0);
        open_.store(chunks > 0 ? 0 : 1);
    }

    // The next chunk for `thread` to run: from its own range, else from the
    // next range with chunks left; chunks() when none is left anywhere.
    int claim(int thread)
    {
        for (int i = 0; i < threads_; ++i) {
            Range& r = ranges_[(thread + i) % threads_];
            if (r.next.load(std::memory_order_relaxed) >= r.end) continue;
            const int c = r.next.fetch_add(1, std::memory_order_relaxed);
            if (c < r.end) return c;
        }
        return chunks_;
    }
    int chunks() const { return chunks_; }

    // Marks a claimed chunk done. True for the last one: its thread sees
    // everything the other chunks wrote, and must then open() the gate.
    bool finish() { return done_.fetch_add(1, std::memory_order_acq_rel) + 1 == chunks_; }

    // Lets the waiters through, with everything written before.
    void open() { open_.store(1); }

    // Returns once the gate is open.
    void wait() { open_.wait_while(0); }

private:
    int chunks_ = 0;
    int threads_ = 0;
    Range* ranges_ = nullptr;
    std::atomic<int> done_{0};
    Signal open_;
};

// Worker threads for the runs of stages of one solve; the thread that
// creates the team takes part in each run as thread 0. While a team exists,
// it is the one its creating thread's runs of stages use (runs elsewhere
// make a team of their own for the run).
class StageTeam {
public:
    // A team for stages of up to `items` items: as many threads as OpenMP
    // would use (omp_get_max_threads(), at most kMaxThreads), but no more
    // than the items keep busy. Fewer when the system refuses a thread.
    explicit StageTeam(int items);
    ~StageTeam();
    StageTeam(const StageTeam&) = delete;
    StageTeam& operator=(const StageTeam&) = delete;

    // The team of this thread, or nullptr.
    static StageTeam* current();

    int threads() const { return static_cast<int>(workers_.size()) + 1; }

    // Runs job(thread) for every thread 0 .. threads() - 1 of the team, side
    // by side (0 on the calling thread); returns when every one has returned.
    template <class Job>
    void run(const Job& job)
    {
        run_erased(&job, [](const void* j, int thread) { (*static_cast<const Job*>(j))(thread); });
    }

private:
    using Erased = void (*)(const void*, int);
    void run_erased(const void* job, Erased call);
    void work(int index);

    std::vector<std::thread> workers_;
    StageTeam* outer_;       // the creating thread's team before this one
    Signal round_;           // a new run (or the end: stop_) when it changes
    Signal finished_;        // set to the round when its last worker is done
    std::atomic<int> remaining_{0};
    bool stop_ = false;      // these three are written before round_ changes
    const void* job_ = nullptr;
    Erased call_ = nullptr;
};

// A thread of a run of stages has at least this many items of its largest
// stage: with fewer it would spend more time waiting for the others (and, on
// a busy machine, for the operating system to run them) than working.
constexpr int kMinItemsPerThread = 64;

// The threads worth giving a run whose largest stage has `items` items, when
// `available` are at hand.
inline int useful_threads(int items, int available)
{
    const int wanted = items / kMinItemsPerThread;
    return wanted < 1 ? 1 : wanted < available ? wanted : available;
}

#endif

}  // namespace device
