// The process entry of the Windows build (GUI subsystem, Unicode entry). It takes no options.
//
// Start-up is the Linux one (run_shell: the panel address, the configuration on its own
// thread, the setup hook and the command handler, the application built and run). One step
// comes first here: the installed WebView2 runtime is looked up, and without one the process
// ends with the fatal stop "error while running orlix desktop shell: <reason>" (exit status
// 3, fatal_stop.h), said in a message box first when standard error goes nowhere (a start
// from the desktop), since the user would otherwise see nothing at all.
#include <windows.h>

#include <string_view>

#include "fatal_stop.h"
#include "missing_runtime.h"
#include "panel_address.h"
#include "shell_config.h"
#include "startup.h"
#include "webshell/win/web_view_environment.h"

static_assert(orlix::kProductName == std::string_view(ORLIX_BUILD_PRODUCT_NAME),
              "shell_config.h and the build's ORLIX_PRODUCT_NAME name the product differently");
static_assert(orlix::kVersion == std::string_view(ORLIX_BUILD_VERSION),
              "shell_config.h and the project's version differ");

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*command_line*/,
                    int /*show*/) {
  // An address that cannot load stops the shell before anything else, as on Linux.
  const auto panel = orlix::resolve_panel_address(orlix::kPanelAddress);
  if (!panel) orlix::fatal_stop("invalid ORLIX_PANEL_URL", panel.error());
  if (auto runtime = webshell::win::web_view_runtime_version(); !runtime) {
    // Started from the desktop nobody would see the line below: say it in a box first.
    if (orlix::standard_error_goes_nowhere(GetStdHandle(STD_ERROR_HANDLE)))
      orlix::show_missing_runtime_box(runtime.error());
    orlix::fatal_stop("error while running orlix desktop shell", runtime.error());
  }
  orlix::run_shell(orlix::kPanelAddress);
}
