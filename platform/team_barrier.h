// A barrier for the threads of one OpenMP team on the CPU backend. A thread
// that arrives early spins for a few tens of microseconds, which covers the
// usual imbalance at the end of a stage, and then sleeps in the kernel until
// the last thread arrives. Unlike an OpenMP barrier under the default wait
// policy, it never burns milliseconds of a core that other work, or a thread
// of the same team that still has states to finish, could use.
// The CPU backend (device_cpu.cpp) implements it.
#pragma once

#include <atomic>

namespace device {

class TeamBarrier {
public:
    TeamBarrier() = default;
    TeamBarrier(const TeamBarrier&) = delete;
    TeamBarrier& operator=(const TeamBarrier&) = delete;

    // Returns once `threads` threads, all passing the same count, have called
    // wait() for this round.
    void wait(int threads);

private:
    std::atomic<int> arrived_{0};
    std::atomic<int> round_{0};
    std::atomic<int> sleepers_{0};
};

}  // namespace device
