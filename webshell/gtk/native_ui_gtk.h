// The GTK backend's image decoder, menus and tray icons, as PlatformGtk::native_ui() hands
// them to the built-in modules. UI thread only.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string_view>

#include "webshell/backend.h"

namespace webshell::gtk {

// The application's window of that label, or nullptr.
using WindowLookup = std::function<GtkWindow*(std::string_view label)>;

// One set for the process, made at the first call; `windows` is kept from that call and must
// stay valid for as long as the application runs.
webshell::NativeUi native_ui_gtk(WindowLookup windows);

}  // namespace webshell::gtk
