// The system web view's environment on Windows (WebView2), created with its user data folder
// before any window. Main (UI) thread only.
//
// This build carries no WebView2 SDK, so the creation always fails; README.md describes the
// backend that takes its place where the SDK is available.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace webshell::win {

inline constexpr std::string_view kWebViewMissing =
    "the system web view is not available in this build";

// Creates the environment whose profile lives in `user_data_folder`. In this build: always
// kWebViewMissing.
std::expected<void, std::string> create_web_view_environment(
    const std::filesystem::path& user_data_folder);

}  // namespace webshell::win
