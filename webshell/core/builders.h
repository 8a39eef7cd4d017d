// What both backends' builders share: the web view's address for a WindowUrl, the checks a
// window's settings must pass, and the run of the setup hook. UI thread, except
// window_address (any thread).
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "webshell/app.h"
#include "webshell/window_url.h"

namespace webshell {

// A remote URL as it is; an asset path below the asset scheme's origin.
std::string window_address(const WindowUrl& url);

// Why a window with these settings cannot be made, if it cannot: no label, a label in use, an
// inner size that is not positive and finite.
std::expected<void, std::string> check_window_settings(std::string_view label, bool label_taken,
                                                       double width, double height);

// Runs the setup hook once the loop is ready. Its error (or exception) is fatal: "setup
// failed: <reason>" on standard error, then the process ends abnormally.
void run_setup_hook(const SetupHook& hook, Application& app);

}  // namespace webshell
