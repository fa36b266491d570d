# MATLAB build of the modules (optional; needs a MATLAB installation).
# CMake's FindMatlab supplies matlab_add_mex, which compiles against MATLAB's
# mex.h and links libmex and libmx.
find_package(Matlab REQUIRED COMPONENTS MX_LIBRARY)

# libut holds utIsInterruptPending, the customary way for a MEX module to see
# Ctrl-C (modules/mex/interrupt_matlab.cpp); FindMatlab does not look for it.
find_library(LIQ_MATLAB_UT_LIBRARY NAMES ut libut
  PATHS ${Matlab_BINARIES_DIR} ${Matlab_EXTERN_LIBRARY_DIR}/microsoft ${Matlab_EXTERN_LIBRARY_DIR}/mingw64
  NO_DEFAULT_PATH)
if(NOT LIQ_MATLAB_UT_LIBRARY)
  message(FATAL_ERROR "MATLAB's libut not found under ${Matlab_ROOT_DIR}: set LIQ_MATLAB_UT_LIBRARY")
endif()

add_library(liq_host_matlab INTERFACE)
target_include_directories(liq_host_matlab SYSTEM INTERFACE ${Matlab_INCLUDE_DIRS})
target_link_libraries(liq_host_matlab INTERFACE ${LIQ_MATLAB_UT_LIBRARY})
target_compile_definitions(liq_host_matlab INTERFACE LIQ_HOST_MATLAB MATLAB_DEFAULT_RELEASE=R2017b)

include(${CMAKE_CURRENT_LIST_DIR}/ModuleHelp.cmake)
