// The constant block of a solve and how its kernels read it, on both
// backends.
//
// A kernel body takes the block's reference type by value and reads the
// block through it (mc->BETA); the launch lambdas capture the reference.
// - CPU backend: the reference holds the address of the solve's own block in
//   host memory, which stays where it is, unchanged, until the solve's last
//   kernel has run. Nothing is shared, so solves in several threads overlap.
// - CUDA backend: the kernels read a copy of the block in device constant
//   memory, of which CUDA keeps one per device context. The reference is
//   empty and names that copy, so device code in every unit loads it through
//   the constant cache (ld.const), not through a pointer. A solve copies its
//   block there under lock_constant_memory(ordinal) and holds the lock until
//   its last kernel has run: solves on one device take turns, solves on
//   different devices overlap.
//
// LIQ_CONSTANT_BLOCK(Block, Ref) declares Ref, the reference type of Block:
// Ref(block) for the solve's block, and Ref::upload(block), which copies it
// to the current device (0, or 1 after printing why; nothing to do on the
// CPU backend). LIQ_CONSTANT_BLOCK_STORAGE(Block, Ref) defines the device
// copy and the upload, in one unit that both backends compile.
#pragma once

#include <cstddef>
#include <mutex>

#ifdef __CUDACC__
#include <cuda_runtime.h>
#endif

namespace device {

// The constant memory of a CUDA device, which a block must fit on either
// backend.
constexpr size_t kConstantMemoryBytes = 64 * 1024;

// The claim of the calling thread on the constant memory of device
// `ordinal`, held until the lock goes away: that device's lock on the CUDA
// backend; none on the CPU backend, whose kernels read each solve's own block.
std::unique_lock<std::mutex> lock_constant_memory(int ordinal);

#ifdef __CUDACC__

// Prints "<operation> <what> failed: <CUDA error string>".
void report_cuda_failure(const char* operation, const char* what, cudaError_t status);

template <class T>
int upload_constant(T& symbol, const T& value, const char* name)
{
    const cudaError_t status = cudaMemcpyToSymbol(symbol, &value, sizeof value, 0, cudaMemcpyHostToDevice);
    if (status == cudaSuccess) return 0;
    report_cuda_failure("copy to the device constant", name, status);
    return 1;
}

#endif

}  // namespace device

#ifdef __CUDACC__

#define LIQ_CONSTANT_BLOCK(Block, Ref)                                          \
    extern __constant__ Block Ref##_on_device;                                  \
    class Ref {                                                                 \
    public:                                                                     \
        explicit Ref(const Block&) {}                                           \
        __device__ const Block* operator->() const { return &Ref##_on_device; } \
        static int upload(const Block& block);                                  \
    }

#define LIQ_CONSTANT_BLOCK_STORAGE(Block, Ref)                                                  \
    static_assert(sizeof(Block) <= device::kConstantMemoryBytes, #Block " fits constant memory"); \
    __constant__ Block Ref##_on_device;                                                         \
    int Ref::upload(const Block& block) { return device::upload_constant(Ref##_on_device, block, #Block); }

#else

#define LIQ_CONSTANT_BLOCK(Block, Ref)                       \
    class Ref {                                              \
    public:                                                  \
        explicit Ref(const Block& block) : block_(&block) {} \
        const Block* operator->() const { return block_; }   \
        static int upload(const Block&) { return 0; }        \
                                                             \
    private:                                                 \
        const Block* block_;                                 \
    }

#define LIQ_CONSTANT_BLOCK_STORAGE(Block, Ref) \
    static_assert(sizeof(Block) <= device::kConstantMemoryBytes, #Block " fits constant memory")

#endif
