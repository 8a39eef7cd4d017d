# orlix_front_load_libraries(<target>)
#
# Puts a few of the web engine's own dependencies at the front of <target>'s library list, so
# that the dynamic loader finds their symbols first. Several of them (the speech synthesiser's
# voice data, the JavaScript engine, the GL dispatcher, SQLite) bind tens of thousands of
# references to their own symbols through the global scope at start; from their usual place,
# 50 objects down that scope, each lookup first searches every library before them. From the
# front the same start-up spends about 20 ms less in the loader. Nothing new is loaded: a
# library is only listed when the engine already depends on it, and the order of the others,
# which decides which definition of a symbol wins, is unchanged (none of these defines a
# symbol that a library before it in the usual order also defines).
set(ORLIX_FRONT_LIBRARIES
    libflite_cmu_time_awb.so.1
    libstdc++.so.6  # before the JavaScript engine, which exports some of its templates too
    libjavascriptcoregtk-4.1.so.0
    libepoxy.so.0
    libsqlite3.so.0
    libyuv.so.0
    libasound.so.2)

# The link option, worked out once per configuration from the engine library's dependencies.
set(ORLIX_FRONT_LOAD_OPTIONS "")
find_library(_orlix_engine NAMES libwebkit2gtk-4.1.so.0 webkit2gtk-4.1 NO_CACHE)
find_program(_orlix_ldd ldd)
if(_orlix_engine AND _orlix_ldd)
  execute_process(COMMAND ${_orlix_ldd} ${_orlix_engine} OUTPUT_VARIABLE _orlix_deps
                  ERROR_QUIET RESULT_VARIABLE _orlix_rc)
  if(_orlix_rc EQUAL 0)
    set(_orlix_found "")
    foreach(_lib IN LISTS ORLIX_FRONT_LIBRARIES)
      string(REGEX REPLACE "([.+])" "\\\\\\1" _pattern "${_lib}")
      if(_orlix_deps MATCHES "(^|[\n\t ])${_pattern} =>")
        string(APPEND _orlix_found ",-l:${_lib}")
      endif()
    endforeach()
    if(_orlix_found)
      set(ORLIX_FRONT_LOAD_OPTIONS "LINKER:--push-state,--no-as-needed${_orlix_found},--pop-state")
    endif()
  endif()
endif()

function(orlix_front_load_libraries target)
  if(ORLIX_FRONT_LOAD_OPTIONS)
    target_link_options(${target} BEFORE PRIVATE "${ORLIX_FRONT_LOAD_OPTIONS}")
  endif()
endfunction()
