option(WEBSHELL_WERROR "Treat warnings as errors" OFF)
set(WEBSHELL_SANITIZE "" CACHE STRING "Sanitizers for every target, e.g. address,undefined")

add_library(orlix_warnings INTERFACE)
target_compile_options(orlix_warnings INTERFACE -Wall -Wextra -Wpedantic
                       $<$<BOOL:${WEBSHELL_WERROR}>:-Werror>)

if(WEBSHELL_SANITIZE)
  add_compile_options(-fsanitize=${WEBSHELL_SANITIZE} -fno-omit-frame-pointer
                      -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${WEBSHELL_SANITIZE})
endif()
