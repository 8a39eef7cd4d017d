# The Windows build (a mingw-w64 cross build, preset "windows"): webshell/ without the GTK
# backend (the core, access control, modules and permission tables, the URL code, and the
# Windows side in webshell/win), the shell's platform-independent code, orlix-writing.exe with
# its resources, and the tests under wine. The libraries come from tools/windows-deps/build.sh
# and are linked statically. Included from the top-level CMakeLists.txt instead of the rest
# of it.

# Hardening.cmake's ELF options do not apply to PE files; binutils marks the executable for
# ASLR and DEP by default.
enable_language(RC)
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)

include(WindowsDeps)     # the cross-built libraries and the WebView2 SDK
include(Embed)           # orlix_embed(), with the tool built for the build machine
include(Subdirectories)

if(BUILD_TESTING)
  enable_testing()
endif()

add_subdirectory(webshell)           # everything but gtk/, with win/ as its Windows side
add_subdirectory(desktop)            # the shell's code and orlix-writing.exe
add_subdirectory(packaging/windows)  # the NSIS installer of orlix-writing.exe

if(BUILD_TESTING)
  add_subdirectory(tests/windows)
  add_subdirectory(tests/windows_installer)
endif()
