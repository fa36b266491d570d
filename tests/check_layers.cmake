# The folders form layers, each including only from itself and the layers
# below it:
#   platform  (device, console and interrupt faces; platform/cpu and
#              platform/cuda hold the backends behind them)
#   model     (parameters, grids, transitions)
#   solver    (the solve, its strategies and kernels)
#   analysis  (policy, distribution, moments of a solution)
# Above them the hosts: modules/ (MEX entries and adapters) and python/.
# No core file includes a host folder or a host's headers (MEX, the test
# layer, Python, nanobind), and nothing above platform/ includes a backend
# folder, so the core compiles once per backend and serves every host.
#
# cmake -DSOURCE_DIR=<repository> -P check_layers.cmake
cmake_minimum_required(VERSION 3.18)
set(_layers platform model solver analysis)
set(_failures "")
set(_count 0)
foreach(_rank RANGE 3)
  list(GET _layers ${_rank} _layer)
  file(GLOB_RECURSE _files ${SOURCE_DIR}/${_layer}/*.h ${SOURCE_DIR}/${_layer}/*.cpp ${SOURCE_DIR}/${_layer}/*.cu)
  foreach(_file IN LISTS _files)
    math(EXPR _count "${_count} + 1")
    file(RELATIVE_PATH _rel ${SOURCE_DIR} ${_file})
    file(STRINGS ${_file} _includes REGEX "^[ \t]*#[ \t]*include")
    foreach(_line IN LISTS _includes)
      if(_line MATCHES "[<\"](mex|matrix|engine|testmex_support|Python)\\.h[\">]" OR _line MATCHES "[<\"](nanobind|octave)/")
        list(APPEND _failures "${_rel}: a host header: ${_line}")
      elseif(_line MATCHES "\"([a-z_]+)/")
        set(_target ${CMAKE_MATCH_1})
        list(FIND _layers ${_target} _target_rank)
        if(_target_rank EQUAL -1)
          list(APPEND _failures "${_rel}: includes from ${_target}/, which is no layer of the core: ${_line}")
        elseif(_target_rank GREATER _rank)
          list(APPEND _failures "${_rel}: ${_layer}/ includes from the layer above it, ${_target}/: ${_line}")
        elseif(_line MATCHES "\"platform/(cpu|cuda)/" AND NOT _rel MATCHES "^platform/")
          list(APPEND _failures "${_rel}: includes a backend instead of its face: ${_line}")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()
if(_failures)
  list(JOIN _failures "\n  " _report)
  message(FATAL_ERROR "Include across the layers platform < model < solver < analysis < hosts:\n  ${_report}")
endif()
message(STATUS "${_count} files of platform/, model/, solver/ and analysis/ include only from their own layer and those below")
