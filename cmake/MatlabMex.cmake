# MATLAB build of the modules (optional; needs a MATLAB installation).
# CMake's FindMatlab supplies matlab_add_mex, which compiles against MATLAB's
# mex.h and links libmex and libmx.
find_package(Matlab REQUIRED COMPONENTS MX_LIBRARY)

add_library(liq_host_matlab INTERFACE)
target_include_directories(liq_host_matlab SYSTEM INTERFACE ${Matlab_INCLUDE_DIRS})
target_compile_definitions(liq_host_matlab INTERFACE LIQ_HOST_MATLAB MATLAB_DEFAULT_RELEASE=R2017b)

include(${CMAKE_CURRENT_LIST_DIR}/ModuleHelp.cmake)
