# The Windows build's libraries (ICU, PCRE2, simdjson, Brotli, nlohmann_json, cross-built as
# static mingw-w64 libraries) and the WebView2 SDK, as tools/windows-deps/build.sh leaves them
# in the user's cache. The folder's key is computed here as the script computes it, so a
# changed script is never paired with an old folder. -DORLIX_WINDOWS_DEPS=<folder> names one
# explicitly.

file(SHA256 ${PROJECT_SOURCE_DIR}/tools/windows-deps/build.sh _key)
string(SUBSTRING "${_key}" 0 16 _key)
if(DEFINED ENV{ORLIX_WINDOWS_DEPS_CACHE})
  set(_parent $ENV{ORLIX_WINDOWS_DEPS_CACHE})
elseif(DEFINED ENV{XDG_CACHE_HOME})
  set(_parent $ENV{XDG_CACHE_HOME}/orlix-windows-deps)
else()
  set(_parent $ENV{HOME}/.cache/orlix-windows-deps)
endif()
set(ORLIX_WINDOWS_DEPS ${_parent}/${_key} CACHE PATH
    "The folder that tools/windows-deps/build.sh filled")
# Configure again when the script changes: its folder changes with it.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/tools/windows-deps/build.sh)

set(_prefix ${ORLIX_WINDOWS_DEPS}/prefix)
if(NOT EXISTS ${_prefix}/STAMP OR NOT EXISTS ${ORLIX_WINDOWS_DEPS}/webview2-sdk.txt)
  message(FATAL_ERROR
    "The Windows libraries are not built: no ${_prefix}/STAMP. Run "
    "tools/windows-deps/build.sh (tools/install-deps.sh runs it) first.")
endif()

# The toolchain file confines find_* to the mingw sysroot; the prefix joins it, and
# pkg-config reads the prefix's .pc files only (never the build machine's).
list(APPEND CMAKE_FIND_ROOT_PATH ${_prefix})
list(APPEND CMAKE_PREFIX_PATH ${_prefix})
set(ENV{PKG_CONFIG_LIBDIR} ${_prefix}/lib/pkgconfig:${_prefix}/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

find_package(PkgConfig REQUIRED)
find_package(simdjson REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlienc libbrotlidec)

# The WebView2 SDK: headers (build/native/include) and the x64 loader.
file(STRINGS ${ORLIX_WINDOWS_DEPS}/webview2-sdk.txt _sdk LIMIT_COUNT 1)
set(ORLIX_WEBVIEW2_SDK ${_sdk} CACHE PATH "The WebView2 package's build/native folder")
if(NOT EXISTS ${ORLIX_WEBVIEW2_SDK}/include/WebView2.h)
  message(FATAL_ERROR "No WebView2.h under ${ORLIX_WEBVIEW2_SDK}/include: run "
                      "tools/windows-deps/build.sh again (it restores the package)")
endif()
# The SDK's static loader is an MSVC library (security cookie, control-flow guard, MSVC
# COMDATs) that mingw-w64 cannot link: the program loads WebView2Loader.dll from its folder.
set(ORLIX_WEBVIEW2_LOADER ${ORLIX_WEBVIEW2_SDK}/x64/WebView2Loader.dll CACHE INTERNAL
    "The WebView2 loader that ships beside orlix-writing.exe")
if(NOT EXISTS ${ORLIX_WEBVIEW2_LOADER})
  message(FATAL_ERROR "No ${ORLIX_WEBVIEW2_LOADER}: run tools/windows-deps/build.sh again")
endif()
add_library(orlix_webview2_sdk INTERFACE)
# As a system folder: the generated header is not held to the project's warnings.
target_include_directories(orlix_webview2_sdk SYSTEM INTERFACE ${ORLIX_WEBVIEW2_SDK}/include)
# WebView2.h includes "EventToken.h", which mingw-w64 ships as eventtoken.h: a file system
# that tells case apart needs a header of that name that includes it.
set(_shim ${CMAKE_BINARY_DIR}/webview2-include)
file(WRITE ${_shim}/EventToken.h "#include <eventtoken.h>\n")
target_include_directories(orlix_webview2_sdk SYSTEM INTERFACE ${_shim})
