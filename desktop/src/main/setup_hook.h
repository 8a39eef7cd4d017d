// The setup hook: runs once on the UI thread when the event loop is ready. It registers the
// empty UpdateSlot and then creates the one window, "main", on the panel address.
#pragma once

#include <string>

#include "webshell/app.h"

namespace orlix {

// A panel address that starts with "http" but does not parse is the fatal stop
// "invalid ORLIX_PANEL_URL"; a window that cannot be built is the hook's error.
webshell::SetupHook make_setup_hook(std::string panel_address, std::string title);

}  // namespace orlix
