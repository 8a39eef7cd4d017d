# The usual hardening of a distribution build: checked libc calls in optimised builds, and a
# read-only relocation table resolved at start. Sanitizer and fuzz builds instrument instead.
if(NOT WEBSHELL_SANITIZE AND NOT ORLIX_BUILD_FUZZ)
  add_compile_definitions($<$<CONFIG:Release,RelWithDebInfo>:_FORTIFY_SOURCE=2>)
endif()
add_link_options(-Wl,-z,relro,-z,now)
