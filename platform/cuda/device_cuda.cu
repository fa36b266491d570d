// CUDA backend of the device runtime. Every runtime status is checked; a
// failure prints "Error: <operation> <what> failed: <CUDA error string>.".
#include <cstdio>
#include <initializer_list>
#include <mutex>

#include <cuda_runtime.h>

#include "platform/constant_block.h"
#include "platform/device_launch.h"
#include "platform/device_runtime.h"
#include "platform/console.h"

namespace device {

const char* const kDeviceWord = "GPU";
const char* const kMemoryWord = "GPU";
// extern: nvcc gives a namespace-scope const internal linkage despite the
// declaration in the header.
extern const bool kHostMemory = false;

void report_cuda_failure(const char* operation, const char* what, cudaError_t status)
{
    console::print("Error: %s %s failed: %s.\n", operation, what, cudaGetErrorString(status));
}

int check_launch(const char* kernel)
{
    const cudaError_t status = cudaGetLastError();
    if (status == cudaSuccess) return 0;
    report_cuda_failure("launch of", kernel, status);
    return 1;
}

std::unique_lock<std::mutex> lock_constant_memory(int ordinal)
{
    // More devices than locks share one, which only serialises them.
    constexpr int kLocks = 64;
    static std::mutex locks[kLocks];
    return std::unique_lock<std::mutex>(locks[ordinal % kLocks]);
}

int count()
{
    int n = 0;
    if (cudaGetDeviceCount(&n) == cudaSuccess) return n;
    // No driver or no device: the solve driver reports the missing device
    // itself, so the query stays silent and leaves no pending error behind.
    cudaGetLastError();
    return 0;
}

int select(int ordinal)
{
    const cudaError_t status = cudaSetDevice(ordinal);
    if (status == cudaSuccess) return 0;
    char what[32];
    std::snprintf(what, sizeof what, "device %d", ordinal);
    report_cuda_failure("cudaSetDevice for", what, status);
    return 1;
}

int memory_info(size_t* free_bytes, size_t* total_bytes)
{
    const cudaError_t status = cudaMemGetInfo(free_bytes, total_bytes);
    if (status == cudaSuccess) return 0;
    report_cuda_failure("cudaMemGetInfo for", "the current device", status);
    return 1;
}

void* allocate(size_t bytes, const char* what)
{
    void* p = nullptr;
    // cudaMalloc of 0 bytes succeeds with a null pointer, which callers take
    // for a failure.
    const cudaError_t status = cudaMalloc(&p, bytes > 0 ? bytes : 1);
    if (status == cudaSuccess) return p;
    report_cuda_failure("cudaMalloc for", what, status);
    return nullptr;
}

void release(void* p)
{
    // Arrays never allocated (no device) are released too; cudaFree would then
    // report the missing driver.
    if (!p) return;
    const cudaError_t status = cudaFree(p);
    if (status != cudaSuccess) report_cuda_failure("cudaFree of", "a device array", status);
}

int copy_to_device(void* dst, const void* src, size_t bytes, const char* what)
{
    if (bytes == 0) return 0;
    const cudaError_t status = cudaMemcpy(dst, src, bytes, cudaMemcpyHostToDevice);
    if (status == cudaSuccess) return 0;
    report_cuda_failure("cudaMemcpy to the device for", what, status);
    return 1;
}

int copy_to_host(void* dst, const void* src, size_t bytes, const char* what)
{
    if (bytes == 0) return 0;
    const cudaError_t status = cudaMemcpy(dst, src, bytes, cudaMemcpyDeviceToHost);
    if (status == cudaSuccess) return 0;
    report_cuda_failure("cudaMemcpy to the host for", what, status);
    return 1;
}

int synchronize(const char* after)
{
    cudaError_t status = cudaDeviceSynchronize();
    if (status != cudaSuccess) {
        cudaGetLastError();
        report_cuda_failure("cudaDeviceSynchronize after", after, status);
        return 1;
    }
    // Errors of calls that return before the device runs them (launches,
    // asynchronous copies) surface here.
    status = cudaGetLastError();
    if (status == cudaSuccess) return 0;
    report_cuda_failure("device work before the synchronisation after", after, status);
    return 1;
}

// The events are created on the first start(), after the device has been
// selected, so that a timer constructed on a machine without a device stays
// silent and harmless.
Timer::Timer() = default;

Timer::~Timer()
{
    for (void* event : {begin_, end_}) {
        if (!event) continue;
        const cudaError_t status = cudaEventDestroy(static_cast<cudaEvent_t>(event));
        if (status != cudaSuccess) report_cuda_failure("cudaEventDestroy of", "a timing event", status);
    }
}

int Timer::start()
{
    for (void** slot : {&begin_, &end_}) {
        if (*slot) continue;
        cudaEvent_t event = nullptr;
        const cudaError_t status = cudaEventCreate(&event);
        if (status != cudaSuccess) {
            report_cuda_failure("cudaEventCreate for", "the timer", status);
            return 1;
        }
        *slot = event;
    }
    const cudaError_t status = cudaEventRecord(static_cast<cudaEvent_t>(begin_), 0);
    if (status == cudaSuccess) return 0;
    report_cuda_failure("cudaEventRecord of", "the start event", status);
    return 1;
}

int Timer::seconds(double* elapsed)
{
    if (!begin_ || !end_) {
        console::print("Error: the timer was read before it was started.\n");
        return 1;
    }
    const cudaEvent_t begin = static_cast<cudaEvent_t>(begin_);
    const cudaEvent_t end = static_cast<cudaEvent_t>(end_);
    cudaError_t status = cudaEventRecord(end, 0);
    if (status != cudaSuccess) {
        report_cuda_failure("cudaEventRecord of", "the stop event", status);
        return 1;
    }
    status = cudaEventSynchronize(end);
    if (status != cudaSuccess) {
        report_cuda_failure("cudaEventSynchronize of", "the stop event", status);
        return 1;
    }
    float ms = 0.0f;
    status = cudaEventElapsedTime(&ms, begin, end);
    if (status != cudaSuccess) {
        report_cuda_failure("cudaEventElapsedTime of", "the timer", status);
        return 1;
    }
    *elapsed = ms / 1000.0;
    return 0;
}

}  // namespace device
