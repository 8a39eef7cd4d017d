// What the built-in modules need of a backend: window and web-view state, monitors, the
// cursor, and delivery of script to a web view. The GTK backend implements it; unit tests
// use a recording stand-in. UI thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace webshell::modules {

struct Point { double x = 0, y = 0; };            // physical pixels
struct Extent { double width = 0, height = 0; };  // physical pixels

struct Monitor {
  std::string name;
  Point position;
  Extent size;
  Point work_area_position;
  Extent work_area_size;
  double scale_factor = 1;
};

struct WindowState {
  std::string label;
  std::string title;
  double scale_factor = 1;
  Point inner_position, outer_position;
  Extent inner_size, outer_size;
  bool fullscreen = false, minimized = false, maximized = false, focused = false;
  bool decorated = true, resizable = true, maximizable = true, minimizable = true;
  bool closable = true, visible = true, enabled = true, always_on_top = false;
  std::optional<std::string> theme;       // "light" or "dark" when known
  std::optional<Monitor> current_monitor;
};

struct WebviewState {
  std::string label;
  std::string window_label;
  Point position;                          // inside its window
  Extent size;
};

class ImageCodec;   // modules/image_codec.h
class MenuBackend;  // modules/menu_backend.h
class TrayBackend;  // modules/tray_backend.h

// The backend's image decoder, menus and tray icons. A member is nullptr where the backend has
// none; the commands of that module then answer that they are not supported on this platform.
struct NativeUi {
  ImageCodec* images = nullptr;
  MenuBackend* menus = nullptr;
  TrayBackend* trays = nullptr;
};

class Platform {
 public:
  virtual ~Platform() = default;
  virtual std::vector<WindowState> windows() const = 0;
  virtual std::vector<WebviewState> webviews() const = 0;
  virtual std::vector<Monitor> monitors() const = 0;
  virtual std::optional<Monitor> primary_monitor() const = 0;
  virtual std::optional<Point> cursor_position() const = 0;
  virtual bool toggle_maximize(std::string_view window_label) = 0;
  virtual bool toggle_devtools(std::string_view webview_label) = 0;
  // Runs `script` in the top-level document of the web view; false when no such web view.
  virtual bool run_script(std::string_view webview_label, std::string script) = 0;
  // Hands one event to the script bundle's delivery function in the web view's top-level
  // document, for the page's handler `handler_id`: true when handed over, false when no such
  // web view, nullopt when the backend has no way of its own (the caller then runs a script
  // made for the event). A backend that can pass values to a fixed function does so, so that
  // the engine compiles and keeps no script text per event.
  virtual std::optional<bool> deliver_event(std::string_view webview_label,
                                            std::uint64_t handler_id, std::string_view event,
                                            std::string_view payload_json) {
    (void)webview_label;
    (void)handler_id;
    (void)event;
    (void)payload_json;
    return std::nullopt;
  }
  // Image decoding, menus and tray icons, where the backend has them.
  virtual NativeUi native_ui() { return {}; }
};

}  // namespace webshell::modules
