// Tray icons over D-Bus as StatusNotifierItems (the KDE/freedesktop tray protocol, served by
// GNOME's AppIndicator extension, KDE Plasma, waybar, ...). Each icon has its own connection
// to the session bus, so closing it is what takes the icon out of the tray. UI thread only.
#pragma once

#include "gtk/menu_gtk.h"
#include "modules/tray_backend.h"

namespace webshell::gtk {

class TrayBackendGtk : public modules::TrayBackend {
 public:
  explicit TrayBackendGtk(MenuBackendGtk& menus) : menus_(menus) {}

  std::expected<std::unique_ptr<modules::TrayIcon>, std::string> create(
      const modules::TrayState& state, std::function<void(const modules::TrayClick&)> clicked,
      modules::MenuActivated activated) override;

 private:
  MenuBackendGtk& menus_;
};

}  // namespace webshell::gtk
