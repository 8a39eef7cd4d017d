// The creation of the web view's environment through the loader beside the program
// (webshell/win/web_view_environment.h finds it). UI thread only: the environment belongs to
// the thread that asks for it, and `done` is called there, from its message loop.
#pragma once

#include <windows.h>

#include <WebView2.h>

#include <expected>
#include <filesystem>
#include <string>

namespace webshell::win {

// Asks for an environment with the default runtime, its profile in `user_data_folder` and
// `options`. `done` is called later with the result. Fails at once when the loader is missing
// or refuses the request.
std::expected<void, std::string> start_environment_creation(
    const std::filesystem::path& user_data_folder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done);

}  // namespace webshell::win
