# orlix_host_tool(<variable> <name> <source> [<linker arguments>...])
#
# A cross build runs some generators on the build machine: this compiles <source> there, at
# configure time, with the build machine's own compiler, into <build>/host/<name>, and sets
# <variable> to its path. The configuration runs again when <source> changes.
function(orlix_host_tool variable name source)
  set(_out ${CMAKE_BINARY_DIR}/host/${name})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/host)
  execute_process(COMMAND c++ -std=c++20 -O2 ${source} ${ARGN} -o ${_out}
                  RESULT_VARIABLE _rc ERROR_VARIABLE _err)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "cannot build ${name} for the build machine:\n${_err}")
  endif()
  set(${variable} ${_out} PARENT_SCOPE)
endfunction()
