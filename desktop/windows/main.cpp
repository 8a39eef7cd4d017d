// The process entry of the Windows build (GUI subsystem, Unicode entry). It takes no options.
//
// It assembles what this build can: the panel address (parsed as on Linux), the identifier,
// the web view's profile folder under the local application data folder, and the installed
// WebView2 runtime. Without a runtime, and then at the creation of the web view's environment
// (the backend's step, not in this build), the process ends with the same fatal stop as a
// Linux build whose application cannot be built: "error while running orlix desktop shell:
// <reason>" on standard error, exit status 3 (fatal_stop.h); a missing runtime is said in a
// message box first when standard error goes nowhere.
#include <windows.h>

#include <string_view>

#include "fatal_stop.h"
#include "missing_runtime.h"
#include "panel_address.h"
#include "shell_config.h"
#include "webshell/win/profile_folder.h"
#include "webshell/win/web_view_environment.h"

static_assert(orlix::kProductName == std::string_view(ORLIX_BUILD_PRODUCT_NAME),
              "shell_config.h and the build's ORLIX_PRODUCT_NAME name the product differently");
static_assert(orlix::kVersion == std::string_view(ORLIX_BUILD_VERSION),
              "shell_config.h and the project's version differ");

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*command_line*/,
                    int /*show*/) {
  constexpr std::string_view kShellFailure = "error while running orlix desktop shell";
  const auto panel = orlix::resolve_panel_address(orlix::kPanelAddress);
  if (!panel) orlix::fatal_stop("invalid ORLIX_PANEL_URL", panel.error());
  const auto profile = webshell::win::profile_folder(orlix::kIdentifier);
  if (!profile) orlix::fatal_stop(kShellFailure, profile.error());
  if (auto runtime = webshell::win::web_view_runtime_version(); !runtime) {
    // Started from the desktop nobody would see the line below: say it in a box first.
    if (orlix::standard_error_goes_nowhere(GetStdHandle(STD_ERROR_HANDLE)))
      orlix::show_missing_runtime_box(runtime.error());
    orlix::fatal_stop(kShellFailure, runtime.error());
  }
  if (auto environment = webshell::win::create_web_view_environment(*profile); !environment)
    orlix::fatal_stop(kShellFailure, environment.error());
  // With a web view: register the setup hook and the command handler and run the message
  // loop (webshell/win/README.md). Not reached in this build.
  orlix::fatal_stop(kShellFailure, webshell::win::kWebViewMissing);
}
