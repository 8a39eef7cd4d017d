# The Windows build (a mingw-w64 cross build, preset "windows"): orlix-writing.exe with its
# resources, the parts of the core that need only the standard library, and their tests under
# wine. The web view (WebView2) and the parts that need ICU, PCRE2, simdjson or Brotli have no
# Windows build here; webshell/win/README.md says how they come in. Included from the top-level
# CMakeLists.txt instead of the rest of it.

# Hardening.cmake's ELF options do not apply to PE files; binutils marks the executable for
# ASLR and DEP by default.
enable_language(RC)
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)

add_subdirectory(webshell/text)  # the text toolkit
add_subdirectory(webshell/url)   # webshell_url_parser only, with the system's IDNA
add_subdirectory(webshell/win)   # the Windows side of the window shell
add_subdirectory(desktop/windows)
add_subdirectory(packaging/windows)  # the NSIS installer of orlix-writing.exe

if(BUILD_TESTING)
  enable_testing()
  add_subdirectory(tests/windows)
  add_subdirectory(tests/windows_installer)
endif()
