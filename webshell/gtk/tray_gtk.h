// Tray icons over D-Bus as StatusNotifierItems (the KDE/freedesktop tray protocol, served by
// GNOME's AppIndicator extension, KDE Plasma, waybar, ...). Each icon has its own connection
// to the session bus, so closing it is what takes the icon out of the tray. UI thread only.
#pragma once

#include "gtk/menu_gtk.h"
#include "webshell/backend.h"

namespace webshell::gtk {

class TrayBackendGtk : public webshell::TrayBackend {
 public:
  explicit TrayBackendGtk(MenuBackendGtk& menus) : menus_(menus) {}

  std::expected<std::unique_ptr<webshell::TrayIcon>, std::string> create(
      const webshell::TrayState& state, std::function<void(const webshell::TrayClick&)> clicked,
      webshell::MenuActivated activated) override;

 private:
  MenuBackendGtk& menus_;
};

}  // namespace webshell::gtk
