# The CUDA variant of runLiquidityVfi (targets in cmake/cuda), on by default
# when nvcc is found. The Octave build is written to ${CMAKE_BINARY_DIR}/cuda,
# the MATLAB build to ${CMAKE_BINARY_DIR}/matlab-cuda, each together with
# copies of the two inspection modules, so that a user puts exactly one folder
# on the path. Included after the host blocks, whose targets it uses.
include(CheckLanguage)
check_language(CUDA)
if(CMAKE_CUDA_COMPILER)
  set(_liq_cuda_default ON)
else()
  set(_liq_cuda_default OFF)
endif()
option(LIQ_WITH_CUDA "Build the CUDA variant of runLiquidityVfi (needs nvcc)" ${_liq_cuda_default})

# Machine code for the oldest architectures CUDA 13 still supports plus PTX
# that newer GPUs compile at load time. Older toolkits can build the classic
# set instead: -DCMAKE_CUDA_ARCHITECTURES="35-real;50-real;60-real;70"
# (70 means machine code and PTX for compute capability 7.0).
if(NOT DEFINED CMAKE_CUDA_ARCHITECTURES AND NOT DEFINED ENV{CUDAARCHS})
  set(CMAKE_CUDA_ARCHITECTURES "75-real;80-real;86-real;86-virtual" CACHE STRING
    "CUDA architectures of the device code: NN-real for machine code, NN-virtual for PTX")
endif()

if(NOT LIQ_WITH_CUDA)
  if(CMAKE_CUDA_COMPILER)
    message(STATUS "CUDA variant and its checks skipped: LIQ_WITH_CUDA is OFF")
  else()
    message(STATUS "CUDA variant and its checks skipped: nvcc not found")
  endif()
elseif(NOT CMAKE_CUDA_COMPILER)
  message(FATAL_ERROR "LIQ_WITH_CUDA is ON but nvcc was not found: set CMAKE_CUDA_COMPILER or put nvcc on PATH")
elseif(NOT LIQ_WITH_OCTAVE AND NOT LIQ_WITH_MATLAB)
  message(STATUS "CUDA variant skipped: neither LIQ_WITH_OCTAVE nor LIQ_WITH_MATLAB is ON")
else()
  add_subdirectory(${PROJECT_SOURCE_DIR}/cmake/cuda ${CMAKE_BINARY_DIR}/cuda-variant)
endif()
