option(WEBSHELL_WERROR "Treat warnings as errors" OFF)
set(WEBSHELL_SANITIZE "" CACHE STRING "Sanitizers for every target, e.g. address,undefined")

add_library(orlix_warnings INTERFACE)
target_compile_options(orlix_warnings INTERFACE -Wall -Wextra -Wpedantic
                       $<$<BOOL:${WEBSHELL_WERROR}>:-Werror>)
# GCC 12 reports -Wrestrict false positives inside libstdc++'s string concatenation when it
# inlines at -O3 (GCC bug 105329); the warning says nothing about our code there.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(orlix_warnings INTERFACE -Wno-restrict)
endif()

if(WEBSHELL_SANITIZE)
  add_compile_options(-fsanitize=${WEBSHELL_SANITIZE} -fno-omit-frame-pointer
                      -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${WEBSHELL_SANITIZE})
endif()
