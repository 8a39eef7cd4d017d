// Menus built with GtkMenu and GtkMenuBar from the page's menu trees: popped up over a window
// or at the pointer, and shown as window menu bars that follow later changes. UI thread only.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <vector>

#include "gtk/native_ui_gtk.h"
#include "webshell/backend.h"

namespace webshell::gtk {

class MenuBackendGtk : public webshell::MenuBackend {
 public:
  explicit MenuBackendGtk(WindowLookup windows) : windows_(std::move(windows)) {}
  // Ends the bars' "destroy" handlers and a pending rebuild, which point into this object.
  ~MenuBackendGtk() override;
  MenuBackendGtk(const MenuBackendGtk&) = delete;
  MenuBackendGtk& operator=(const MenuBackendGtk&) = delete;

  std::expected<void, std::string> popup(std::string_view window_label,
                                         std::shared_ptr<webshell::MenuNode> menu,
                                         std::optional<webshell::Point> at,
                                         webshell::MenuActivated activated) override;
  std::expected<void, std::string> set_window_menu(std::string_view window_label,
                                                   std::shared_ptr<webshell::MenuNode> menu,
                                                   webshell::MenuActivated activated) override;
  void changed() override;
  bool parses_accelerator(const std::string& accelerator) override;

  // Pops `menu` up at the pointer, over no window (tray icons).
  void popup_at_pointer(std::shared_ptr<webshell::MenuNode> menu,
                        webshell::MenuActivated activated);

  struct Bar {
    GtkWidget* bar = nullptr;  // nullptr once GTK destroyed it with its window
    GtkAccelGroup* accelerators = nullptr;
    std::shared_ptr<webshell::MenuNode> menu;
    std::shared_ptr<webshell::MenuActivated> activated;
  };

 private:
  static gboolean rebuild(gpointer self);
  void show_popup(GtkWidget* menu, GdkWindow* over, const GdkRectangle& rect);

  WindowLookup windows_;
  std::vector<std::unique_ptr<Bar>> bars_;
  guint pending_ = 0;
};

}  // namespace webshell::gtk
