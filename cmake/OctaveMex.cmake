# Locates GNU Octave's MEX headers through mkoctfile and defines the interface
# target liq_host_octave that MEX code for Octave links against.
find_program(LIQ_MKOCTFILE mkoctfile)
find_program(LIQ_OCTAVE_CLI octave-cli)
if(NOT LIQ_MKOCTFILE OR NOT LIQ_OCTAVE_CLI)
  message(FATAL_ERROR "LIQ_WITH_OCTAVE needs mkoctfile and octave-cli (Debian: octave, liboctave-dev)")
endif()

execute_process(COMMAND ${LIQ_MKOCTFILE} -p INCFLAGS OUTPUT_VARIABLE _liq_incflags OUTPUT_STRIP_TRAILING_WHITESPACE)
separate_arguments(_liq_incflags UNIX_COMMAND "${_liq_incflags}")
set(LIQ_OCTAVE_INCLUDE_DIRS "")
foreach(_flag IN LISTS _liq_incflags)
  if(_flag MATCHES "^-I(.+)$")
    list(APPEND LIQ_OCTAVE_INCLUDE_DIRS "${CMAKE_MATCH_1}")
  endif()
endforeach()

add_library(liq_host_octave INTERFACE)
target_include_directories(liq_host_octave SYSTEM INTERFACE ${LIQ_OCTAVE_INCLUDE_DIRS})
target_compile_definitions(liq_host_octave INTERFACE LIQ_HOST_OCTAVE)

include(${CMAKE_CURRENT_LIST_DIR}/ModuleHelp.cmake)

# liq_octave_mex(<name> OUTPUT_DIR <dir> SOURCES ... LIBRARIES ...)
# A MEX module that octave-cli loads as <dir>/<name>.mex, with its help text
# beside it. Octave resolves the MEX API symbols when it loads the module, so
# nothing of Octave is linked.
function(liq_octave_mex name)
  cmake_parse_arguments(ARG "" "OUTPUT_DIR;TARGET" "SOURCES;LIBRARIES" ${ARGN})
  if(NOT ARG_TARGET)
    set(ARG_TARGET ${name}_octave)
  endif()
  add_library(${ARG_TARGET} MODULE ${ARG_SOURCES})
  target_link_libraries(${ARG_TARGET} PRIVATE ${ARG_LIBRARIES} liq_host_octave)
  set_target_properties(${ARG_TARGET} PROPERTIES
    OUTPUT_NAME ${name} PREFIX "" SUFFIX ".mex"
    LIBRARY_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIR})
  target_link_options(${ARG_TARGET} PRIVATE -Wl,-Bsymbolic)
  liq_module_help(${ARG_TARGET} ${name})
endfunction()
