# Keeps the model's arithmetic in one copy: the CUDA variant must compile the
# very solver and kernel units of the CPU build, and no CUDA source may carry
# device code of its own.
#
# cmake -DSOURCE_DIR=<repository> -DSOURCES_FILE=<file setting CPU_SOURCES and
#       CUDA_SOURCES, the SOURCES of the two solver targets> -P check_single_source.cmake
cmake_minimum_required(VERSION 3.18)
include(${SOURCES_FILE})
set(_backend ${SOURCE_DIR}/platform/cuda/device_cuda.cu)
set(_failures "")

# Every kernel unit on disk now, not only those the last configure globbed.
file(GLOB _kernels ${SOURCE_DIR}/solver/kernels/*.cpp)
if(NOT _kernels)
  list(APPEND _failures "no kernel units found in ${SOURCE_DIR}/solver/kernels")
endif()
foreach(_kernel IN LISTS _kernels)
  if(NOT _kernel IN_LIST CPU_SOURCES)
    list(APPEND _failures "the CPU solver does not compile ${_kernel}")
  endif()
endforeach()

# The CUDA variant compiles every CPU solver unit but the CPU backend's own
# (platform/cpu/).
foreach(_source IN LISTS CPU_SOURCES)
  if(NOT _source MATCHES "^${SOURCE_DIR}/platform/cpu/" AND NOT _source IN_LIST CUDA_SOURCES)
    list(APPEND _failures "the CUDA variant does not compile ${_source}")
  endif()
endforeach()
if(NOT "${SOURCE_DIR}/model/normaldist_mex.cpp" IN_LIST CUDA_SOURCES)
  list(APPEND _failures "the CUDA variant does not compile model/normaldist_mex.cpp")
endif()

# The only CUDA source anywhere in the repository (build trees aside) is the
# runtime backend.
file(GLOB_RECURSE _caches ${SOURCE_DIR}/CMakeCache.txt)
file(GLOB_RECURSE _cuda_files ${SOURCE_DIR}/*.cu ${SOURCE_DIR}/*.cuh)
list(APPEND _cuda_files ${CUDA_SOURCES})
list(FILTER _cuda_files INCLUDE REGEX "\\.cuh?$")
list(REMOVE_DUPLICATES _cuda_files)
foreach(_file IN LISTS _cuda_files)
  set(_in_build_tree FALSE)
  foreach(_cache IN LISTS _caches)
    get_filename_component(_tree ${_cache} DIRECTORY)
    string(FIND "${_file}" "${_tree}/" _at)
    if(_at EQUAL 0)
      set(_in_build_tree TRUE)
    endif()
  endforeach()
  if(NOT _in_build_tree AND NOT _file STREQUAL _backend)
    list(APPEND _failures "${_file}: CUDA sources other than platform/cuda/device_cuda.cu are not allowed")
  endif()
endforeach()

file(READ ${_backend} _text)
foreach(_word __global__ __device__ __constant__ LIQ_DEVICE LIQ_HD)
  string(FIND "${_text}" "${_word}" _at)
  if(NOT _at EQUAL -1)
    list(APPEND _failures "platform/cuda/device_cuda.cu uses ${_word}: device code belongs in the shared units")
  endif()
endforeach()

# A compiler test inside a kernel or normal-function unit could give nvcc
# different arithmetic from the same file.
file(GLOB _shared_units ${SOURCE_DIR}/solver/kernels/* ${SOURCE_DIR}/model/normaldist_mex.*)
foreach(_unit IN LISTS _shared_units)
  file(READ ${_unit} _text)
  foreach(_word __CUDACC__ __CUDA_ARCH__ __NVCC__)
    string(FIND "${_text}" "${_word}" _at)
    if(NOT _at EQUAL -1)
      list(APPEND _failures "${_unit} tests ${_word}: the device must run the host's arithmetic")
    endif()
  endforeach()
endforeach()

list(LENGTH _kernels _count)
if(_failures)
  list(JOIN _failures "\n  " _report)
  message(FATAL_ERROR "One copy of the model's arithmetic is not assured:\n  ${_report}")
endif()
message(STATUS "Both variants compile the same ${_count} kernel units; platform/cuda/device_cuda.cu is the only CUDA source")
