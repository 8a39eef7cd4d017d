// What the built-in modules read and do through GTK: window state, monitors, the cursor,
// maximize, developer tools, and script delivery into a web view. UI thread only.
#pragma once

#include <functional>
#include <vector>

#include "webshell/backend.h"

namespace webshell::gtk {

struct WindowEntry;

class PlatformGtk : public webshell::Platform {
 public:
  // `windows` lists the application's windows; it outlives this object.
  using WindowList = std::function<std::vector<WindowEntry*>()>;
  explicit PlatformGtk(WindowList windows) : windows_(std::move(windows)) {}

  std::vector<webshell::WindowState> windows() const override;
  std::vector<webshell::WebviewState> webviews() const override;
  std::vector<webshell::Monitor> monitors() const override;
  std::optional<webshell::Monitor> primary_monitor() const override;
  std::optional<webshell::Point> cursor_position() const override;
  bool toggle_maximize(std::string_view window_label) override;
  bool toggle_devtools(std::string_view webview_label) override;
  bool run_script(std::string_view webview_label, std::string script) override;
  std::optional<bool> deliver_event(std::string_view webview_label, std::uint64_t handler_id,
                                    std::string_view event,
                                    std::string_view payload_json) override;
  webshell::NativeUi native_ui() override;  // native_ui_gtk.h

 private:
  WindowEntry* find(std::string_view label) const;
  WindowList windows_;
};

}  // namespace webshell::gtk
