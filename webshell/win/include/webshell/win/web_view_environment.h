// The system web view's environment on Windows (WebView2): the installed runtime, found
// through the SDK's loader, and the environment created with its user data folder before any
// window. Main (UI) thread only.
//
// The loader is WebView2Loader.dll in the program's own folder, loaded when first needed (the
// SDK's static loader is an MSVC library that mingw-w64 cannot link). The environment's
// creation is the backend's, which is not written yet, so it always fails; README.md
// describes it.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace webshell::win {

inline constexpr std::string_view kWebViewMissing =
    "the system web view is not available in this build";

// The file name of the loader, which lives beside the program.
inline constexpr std::wstring_view kLoaderFileName = L"WebView2Loader.dll";

// The version of the WebView2 runtime that the program would use (for example
// "131.0.2903.40"), or why there is none: "the WebView2 runtime is not installed: <the
// system's text> (0x8007xxxx)", or "WebView2Loader.dll is missing beside the program: <the
// system's text> (os error N)". Looks only in the program's folder for the loader, never in
// the current or PATH folders.
std::expected<std::string, std::string> web_view_runtime_version();

// Creates the environment whose profile lives in `user_data_folder`. For now: always
// kWebViewMissing.
std::expected<void, std::string> create_web_view_environment(
    const std::filesystem::path& user_data_folder);

}  // namespace webshell::win
