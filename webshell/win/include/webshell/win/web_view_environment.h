// The installed WebView2 runtime, found through the SDK's loader. Main (UI) thread only.
//
// The loader is WebView2Loader.dll in the program's own folder, loaded when first needed (the
// SDK's static loader is an MSVC library that mingw-w64 cannot link). README.md describes how
// the backend creates the environment with it.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace webshell::win {

// The file name of the loader, which lives beside the program.
inline constexpr std::wstring_view kLoaderFileName = L"WebView2Loader.dll";

// The version of the WebView2 runtime that the program would use (for example
// "131.0.2903.40"), or why there is none: "the WebView2 runtime is not installed: <the
// system's text> (0x8007xxxx)", or "WebView2Loader.dll is missing beside the program: <the
// system's text> (os error N)". Looks only in the program's folder for the loader, never in
// the current or PATH folders.
std::expected<std::string, std::string> web_view_runtime_version();

}  // namespace webshell::win
