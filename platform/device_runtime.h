// The device runtime the solver runs on: device selection, device memory,
// copies, synchronisation, timing and the memory query.
//
// Two backends implement it: the CPU backend (device_cpu.cpp; the host is the
// one device and device memory is host memory) and the CUDA backend
// (device_cuda.cu). Every routine that can fail prints what failed on the
// console and returns 1; 0 is success.
#pragma once

#include <cstddef>
#include <utility>

namespace device {

// The most CPU threads one call runs on: the entries refuse a larger count,
// and the CPU backend holds OpenMP's count (OMP_NUM_THREADS) to it.
constexpr int kMaxThreads = 1024;

// Words the console lines use for this backend's device and its memory:
// "GPU"/"GPU" for CUDA, "CPU"/"host" for the CPU backend.
extern const char* const kDeviceWord;
extern const char* const kMemoryWord;

// Number of usable devices; 0 when the query fails.
int count();

// Makes `ordinal` the current device.
int select(int ordinal);

// Whether device memory is host memory (the CPU backend): kernels can then
// write a host buffer directly, and a result needs no second copy.
extern const bool kHostMemory;

// Free and total bytes of the current device's memory. On the CPU backend,
// free is what this process can still take: the memory the system reports
// available (page cache included), within the process's address-space limit
// and its control group's memory limit.
int memory_info(size_t* free_bytes, size_t* total_bytes);

// Device memory of `bytes` bytes, or null after printing a message that names
// `what`.
void* allocate(size_t bytes, const char* what);
void release(void* p);

// A copy of 0 bytes copies nothing, whatever its pointers (an empty array's
// may be null).
int copy_to_device(void* dst, const void* src, size_t bytes, const char* what);
int copy_to_host(void* dst, const void* src, size_t bytes, const char* what);

// Waits until all earlier device work has finished; `after` names that work.
int synchronize(const char* after);

// Elapsed time on the device's clock between start() and each seconds().
class Timer {
public:
    Timer();
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    int start();
    int seconds(double* elapsed);

private:
    void* begin_ = nullptr;
    void* end_ = nullptr;
};

// One device array of n elements, released when it goes out of scope.
template <class T>
class Array {
public:
    Array() = default;
    ~Array() { release(data_); }
    Array(const Array&) = delete;
    Array& operator=(const Array&) = delete;

    int allocate(size_t n, const char* what)
    {
        release(data_);
        data_ = static_cast<T*>(device::allocate(n * sizeof(T), what));
        n_ = data_ ? n : 0;
        return data_ ? 0 : 1;
    }
    T* get() const { return data_; }
    size_t size() const { return n_; }

private:
    T* data_ = nullptr;
    size_t n_ = 0;
};

}  // namespace device
