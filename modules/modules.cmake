# The compiled modules of the toolbox, one line each: every build (Octave and
# MATLAB, CPU and CUDA folders), the test layer's module objects, the main
# job's build and the help test take their modules from this list.
#
#   liq_module(<name> [DEVICE] [ANALYSIS] [ESTIMATION])
# DEVICE: the module runs the solver's kernels, so the CUDA folder holds a
# device build of it (the others are copied there from the CPU build).
# ANALYSIS: it links the host-side analysis library (Eigen).
# ESTIMATION: it links the estimation on top of that (NLopt).
# The entry is modules/<name>/<name>.cpp, its help text modules/<name>/<name>.m.
set(LIQ_MODULES "")
macro(liq_module name)
  cmake_parse_arguments(_liq_module "DEVICE;ANALYSIS;ESTIMATION" "" "" ${ARGN})
  list(APPEND LIQ_MODULES ${name})
  set(LIQ_MODULE_DEVICE_${name} ${_liq_module_DEVICE})
  set(LIQ_MODULE_ANALYSIS_${name} ${_liq_module_ANALYSIS})
  set(LIQ_MODULE_ESTIMATION_${name} ${_liq_module_ESTIMATION})
endmacro()

liq_module(runLiquidityVfi DEVICE)
liq_module(inspectLiquidityGrids)
liq_module(inspectLegacyInputs)
liq_module(liquidityPolicy DEVICE)
liq_module(liquidityDistribution DEVICE ANALYSIS)
liq_module(liquidityMoments DEVICE ANALYSIS)
liq_module(simulateLiquidityModel DEVICE ANALYSIS)
liq_module(liquidityEventStudy ANALYSIS)
liq_module(liquiditySpreadDecomposition DEVICE ANALYSIS)
liq_module(estimateLiquidityModel DEVICE ANALYSIS ESTIMATION)

# The modules with a device build, and the others.
set(LIQ_DEVICE_MODULES "")
set(LIQ_HOST_MODULES "")
foreach(_module IN LISTS LIQ_MODULES)
  if(LIQ_MODULE_DEVICE_${_module})
    list(APPEND LIQ_DEVICE_MODULES ${_module})
  else()
    list(APPEND LIQ_HOST_MODULES ${_module})
  endif()
endforeach()

# The libraries module <name> links besides its host's adapters, with the
# solver of `backend` (cpu or cuda) when it runs on the device.
function(liq_module_libraries out name backend)
  set(_libs "")
  if(LIQ_MODULE_ESTIMATION_${name})
    list(APPEND _libs liq_estimation)
  endif()
  if(LIQ_MODULE_ANALYSIS_${name})
    list(APPEND _libs liq_analysis)
  endif()
  if(LIQ_MODULE_DEVICE_${name})
    list(APPEND _libs liq_solver_${backend})
  else()
    list(APPEND _libs liq_model)
  endif()
  set(${out} ${_libs} PARENT_SCOPE)
endfunction()

function(liq_module_source out name)
  set(${out} ${PROJECT_SOURCE_DIR}/modules/${name}/${name}.cpp PARENT_SCOPE)
endfunction()
