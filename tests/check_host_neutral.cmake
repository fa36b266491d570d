# model/, solver/ and analysis/ know no host: none of their files may include a MEX or
# matrix header, the test layer, or a host binding, so that they compile once
# per backend and serve every host (MATLAB, Octave, the test layer, Python).
#
# cmake -DSOURCE_DIR=<repository> -P check_host_neutral.cmake
cmake_minimum_required(VERSION 3.18)
file(GLOB_RECURSE _files ${SOURCE_DIR}/model/* ${SOURCE_DIR}/solver/* ${SOURCE_DIR}/analysis/*)
set(_failures "")
foreach(_file IN LISTS _files)
  file(STRINGS ${_file} _includes REGEX "^[ \t]*#[ \t]*include")
  foreach(_line IN LISTS _includes)
    if(_line MATCHES "[<\"/](mex|matrix|mex_host|mex_parameters|testmex_support|engine|octave/[^\">]*)\\.h[\">]"
       OR _line MATCHES "testmex/" OR _line MATCHES "Python\\.h" OR _line MATCHES "nanobind")
      file(RELATIVE_PATH _rel ${SOURCE_DIR} ${_file})
      list(APPEND _failures "${_rel}: ${_line}")
    endif()
  endforeach()
endforeach()
if(_failures)
  list(JOIN _failures "\n  " _report)
  message(FATAL_ERROR "model/, solver/ and analysis/ must not include host headers:\n  ${_report}")
endif()
list(LENGTH _files _count)
message(STATUS "${_count} files under model/, solver/ and analysis/ include no host header")
