// The setup hook: runs once on the UI thread when the event loop is ready. It registers the
// empty UpdateSlot and then creates the one window, "main", on the panel address.
#pragma once

#include <string>

#include "webshell/app.h"
#include "webshell/window_url.h"

namespace orlix {

// `panel` is the panel address as start-up resolved it (resolve_panel_address); a window that
// cannot be built is the hook's error.
webshell::SetupHook make_setup_hook(webshell::WindowUrl panel, std::string title);

}  // namespace orlix
