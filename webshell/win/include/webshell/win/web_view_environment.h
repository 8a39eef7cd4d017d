// The system web view's environment on Windows (WebView2), created with its user data folder
// before any window. Main (UI) thread only.
//
// It is compiled against the WebView2 SDK's headers, but the backend that creates the
// environment is not written yet, so the creation always fails; README.md describes it.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace webshell::win {

inline constexpr std::string_view kWebViewMissing =
    "the system web view is not available in this build";

// Creates the environment whose profile lives in `user_data_folder`. For now: always
// kWebViewMissing.
std::expected<void, std::string> create_web_view_environment(
    const std::filesystem::path& user_data_folder);

}  // namespace webshell::win
