// Qualifiers that let one function body compile for both backends.
//
// LIQ_HD marks pure functions (no device constants) callable from host and
// device code. LIQ_DEVICE marks the per-state kernel bodies and the routines
// that read the device constant block: device code under nvcc (the CUDA
// variant never runs them on the host), ordinary host code otherwise.
// LIQ_CONSTANT places a variable in device constant memory under nvcc and
// makes it a host global otherwise.
#pragma once

#ifdef __CUDACC__
#define LIQ_HD __host__ __device__
#define LIQ_DEVICE __device__
#define LIQ_CONSTANT __constant__
#define LIQ_LAMBDA __device__
#else
#define LIQ_HD
#define LIQ_DEVICE
#define LIQ_CONSTANT
#define LIQ_LAMBDA
#endif
