// CPU backend of the device runtime: the host is the only device, device
// memory is host memory and kernels run as OpenMP loops (device_launch.h).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/resource.h>
#include <unistd.h>

#include "platform/console.h"
#include "platform/constant_block.h"
#include "platform/device_runtime.h"

namespace device {

const char* const kDeviceWord = "CPU";
const char* const kMemoryWord = "host";

// Each solve's kernels read its own block.
std::unique_lock<std::mutex> lock_constant_memory(int) { return std::unique_lock<std::mutex>(); }

int count() { return 1; }

int select(int ordinal) { return ordinal == 0 ? 0 : 1; }

namespace {

// The number after `key` on the first line of `file` that starts with it,
// times `unit`; false when there is none.
bool read_number(const char* file, const char* key, size_t unit, size_t& value)
{
    std::FILE* f = std::fopen(file, "r");
    if (!f) return false;
    char line[256];
    bool found = false;
    const size_t length = std::strlen(key);
    while (!found && std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, key, length) != 0) continue;
        char* end = nullptr;
        const unsigned long long v = std::strtoull(line + length, &end, 10);
        found = end != line + length;
        value = static_cast<size_t>(v) * unit;
    }
    std::fclose(f);
    return found;
}

}  // namespace

const bool kHostMemory = true;

int memory_info(size_t* free_bytes, size_t* total_bytes)
{
    const long page = sysconf(_SC_PAGESIZE);
    const long total = sysconf(_SC_PHYS_PAGES);
    const long avail = sysconf(_SC_AVPHYS_PAGES);
    if (page <= 0 || total < 0 || avail < 0) {
        console::print("Error: the host memory query failed.\n");
        return 1;
    }
    *total_bytes = static_cast<size_t>(total) * static_cast<size_t>(page);
    size_t free = static_cast<size_t>(avail) * static_cast<size_t>(page);
    size_t v = 0;
    if (read_number("/proc/meminfo", "MemAvailable:", 1024, v)) free = v;
    auto within = [&free](size_t limit, size_t used) { free = std::min(free, limit > used ? limit - used : 0); };
    struct rlimit as;
    if (getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY && read_number("/proc/self/status", "VmSize:", 1024, v))
        within(static_cast<size_t>(as.rlim_cur), v);
    size_t limit = 0;
    if (read_number("/sys/fs/cgroup/memory.max", "", 1, limit) &&
        read_number("/sys/fs/cgroup/memory.current", "", 1, v))
        within(limit, v);
    *free_bytes = free;
    return 0;
}

namespace {

constexpr size_t kLine = 64;
constexpr size_t kPage = 4096;
// Consecutive arrays start this many cache lines apart within a page (mod 64
// lines): a prime, so that 64 arrays in a row all start at different offsets.
constexpr size_t kStaggerLines = 17;
std::atomic<size_t> allocations{0};

}  // namespace

// Large blocks come from the system page-aligned, so every state array would
// start at the same offset in its page, and the kernels that read one state
// of several arrays at a time would find all of them in the same cache set
// (and their loads and stores 4 KiB apart). Each block therefore starts at
// its own line offset in the page, the k-th at 17 k lines (mod 64); the
// address malloc returned sits just before it.
void* allocate(size_t bytes, const char* what)
{
    const size_t slack = kPage + kLine;
    void* raw = bytes <= SIZE_MAX - slack ? std::malloc(bytes + slack) : nullptr;
    if (!raw) {
        console::print("Error: unable to allocate %zu bytes of host memory for %s.\n", bytes, what);
        return nullptr;
    }
    const size_t k = allocations.fetch_add(1, std::memory_order_relaxed);
    const uintptr_t first = (reinterpret_cast<uintptr_t>(raw) + sizeof(void*) + kLine - 1) & ~(kLine - 1);
    const uintptr_t offset = k * kStaggerLines % (kPage / kLine) * kLine;
    const uintptr_t start = first + ((offset - first % kPage) & (kPage - 1));
    reinterpret_cast<void**>(start)[-1] = raw;
    return reinterpret_cast<void*>(start);
}

void release(void* p)
{
    if (p) std::free(static_cast<void**>(p)[-1]);
}

int copy_to_device(void* dst, const void* src, size_t bytes, const char*)
{
    if (bytes > 0) std::memcpy(dst, src, bytes);
    return 0;
}

int copy_to_host(void* dst, const void* src, size_t bytes, const char*)
{
    if (bytes > 0) std::memcpy(dst, src, bytes);
    return 0;
}

// Kernels finish before launch() returns.
int synchronize(const char*) { return 0; }

namespace {
using Clock = std::chrono::steady_clock;
}

Timer::Timer() : begin_(new (std::nothrow) Clock::time_point(Clock::now())) {}

Timer::~Timer() { delete static_cast<Clock::time_point*>(begin_); }

int Timer::start()
{
    if (!begin_) {
        console::print("Error: unable to create the timer.\n");
        return 1;
    }
    *static_cast<Clock::time_point*>(begin_) = Clock::now();
    return 0;
}

int Timer::seconds(double* elapsed)
{
    if (!begin_) {
        console::print("Error: unable to read the timer.\n");
        return 1;
    }
    // Milliseconds in single precision, as the GPU's event timer reports them.
    const std::chrono::duration<double, std::milli> ms = Clock::now() - *static_cast<Clock::time_point*>(begin_);
    *elapsed = static_cast<float>(ms.count()) / 1000.0;
    return 0;
}

}  // namespace device
