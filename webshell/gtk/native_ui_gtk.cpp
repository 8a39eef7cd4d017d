// The process's one image decoder, menu backend and tray backend.
#include "gtk/native_ui_gtk.h"

#include "gtk/image_gtk.h"
#include "gtk/menu_gtk.h"
#include "gtk/tray_gtk.h"

namespace webshell::gtk {

webshell::NativeUi native_ui_gtk(WindowLookup windows) {
  // Made once and never destroyed: GTK objects must not be torn down by static destructors
  // after the main loop has ended.
  static auto* images = new ImageCodecGtk();
  static auto* menus = new MenuBackendGtk(std::move(windows));
  static auto* trays = new TrayBackendGtk(*menus);
  return {images, menus, trays};
}

}  // namespace webshell::gtk
