# orlix_add_subdirectories(): add every direct subdirectory of the calling directory that has
# its own CMakeLists.txt, so a new test, bench, fuzz or tool folder is picked up as soon as it exists.
function(orlix_add_subdirectories)
  file(GLOB _dirs LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(_dir IN LISTS _dirs)
    if(IS_DIRECTORY ${_dir} AND EXISTS ${_dir}/CMakeLists.txt)
      add_subdirectory(${_dir})
    endif()
  endforeach()
endfunction()
