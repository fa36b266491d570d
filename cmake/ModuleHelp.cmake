# liq_module_help(<target> <name>)
# Copies the help text modules/<name>/<name>.m, when there is one, next to
# the MEX module that <target> builds: MATLAB and Octave show a same-named .m
# file's comments for `help <name>`, while a call runs the compiled module.
# An edited help text relinks the module, which copies it again.
include_guard(GLOBAL)

function(liq_module_help target name)
  set(_help ${PROJECT_SOURCE_DIR}/modules/${name}/${name}.m)
  if(NOT EXISTS ${_help})
    return()
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy ${_help} $<TARGET_FILE_DIR:${target}>/${name}.m
    VERBATIM)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${_help})
endfunction()
