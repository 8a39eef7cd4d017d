// Everything a backend provides to the layers above it, in one place: window and web-view
// state, monitors and the cursor, delivery of script to a web view (Platform), and, where the
// backend has them, image decoding, menus and tray icons (NativeUi). The GTK backend implements
// it; unit tests use recording stand-ins. Only standard types appear here, so `core` and
// `modules` depend on this header and on no backend. UI thread only, except the plain value
// types (Image, the state structs), which any thread may hold.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace webshell {

// ---- Geometry and state of windows, web views and monitors ----

struct Point {
  double x = 0, y = 0;
};  // physical pixels
struct Extent {
  double width = 0, height = 0;
};  // physical pixels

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
  std::optional<std::string> theme;  // "light" or "dark" when known
  std::optional<Monitor> current_monitor;
};

struct WebviewState {
  std::string label;
  std::string window_label;
  Point position;  // inside its window
  Extent size;
};

// ---- Images ----

// No image side beyond this, and no image whose pixels take more than kMaxImageBytes.
inline constexpr std::uint64_t kMaxImageSide = 16384;
inline constexpr std::uint64_t kMaxImageBytes = std::uint64_t{256} << 20;
// The pixels go back to a page as a JSON array of numbers, which costs some twenty times
// their size while the answer is made; larger images can be made and used, not read back.
inline constexpr std::uint64_t kMaxReadableImageBytes = std::uint64_t{16} << 20;
// Encoded images (bytes from a page or a file) are refused beyond this.
inline constexpr std::uint64_t kMaxEncodedImageBytes = std::uint64_t{64} << 20;

// An image resource as pages hold it: straight (not premultiplied) RGBA, 8 bits per channel,
// rows top to bottom without padding.
struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4
};

// Decoding of encoded images (PNG, JPEG, GIF, BMP, ICO, WebP, TIFF) into image resources.
class ImageCodec {
 public:
  virtual ~ImageCodec() = default;
  // The pixels of one encoded image. Refused with a text that says why: the bytes are no
  // image, the format is not one of the above, the image is damaged, or its size fails
  // modules::check_image_size (known from the header, before the pixels are allocated).
  virtual std::expected<Image, std::string> decode(std::span<const std::uint8_t> bytes) = 0;
};

// ---- Menus ----

// Menus as pages build them (a tree of MenuNode) and what the backend does with them: pop a
// menu up, show it as a window's menu bar, follow later changes, parse accelerators.

enum class MenuKind { menu, submenu, item, check, icon, separator };

// Levels of submenus a menu may hold.
inline constexpr std::size_t kMaxMenuDepth = 16;

struct MenuNode {
  MenuKind kind = MenuKind::item;
  std::string owner;  // the web view that made it; activations are reported there
  std::string id;     // the page's name for it, reported on activation
  std::string text;
  bool enabled = true;
  bool checked = false;                          // check items
  std::optional<std::string> accelerator;        // GTK's syntax ("<Control><Shift>n")
  std::string accelerator_text;                  // as the page wrote it
  std::shared_ptr<const Image> icon;             // icon items
  std::vector<std::shared_ptr<MenuNode>> items;  // menus and submenus
  std::weak_ptr<MenuNode> parent;                // the menu or submenu that holds it
};

// Called when the user activates an item (after a check item's mark has been flipped by the
// user, before the model is told; the callee updates it).
using MenuActivated = std::function<void(const std::shared_ptr<MenuNode>& item)>;

class MenuBackend {
 public:
  virtual ~MenuBackend() = default;
  // Pops `menu` up over the window, its top left corner at `at` (physical pixels from the
  // window's top left corner), or at the pointer when `at` is absent. Error: no such window.
  virtual std::expected<void, std::string> popup(std::string_view window_label,
                                                 std::shared_ptr<MenuNode> menu,
                                                 std::optional<Point> at,
                                                 MenuActivated activated) = 0;
  // Shows `menu` as the window's menu bar, in place of any earlier one. Error: no such window.
  virtual std::expected<void, std::string> set_window_menu(std::string_view window_label,
                                                           std::shared_ptr<MenuNode> menu,
                                                           MenuActivated activated) = 0;
  // Some menu or item changed: menu bars on screen are brought up to date (soon, not now).
  virtual void changed() = 0;
  // Whether `accelerator` (GTK's syntax) names a key with modifiers.
  virtual bool parses_accelerator(const std::string& accelerator) = 0;
};

// ---- Tray icons ----

// Tray icons as pages describe them (TrayState) and what the backend does with them: show
// one in the desktop's tray, follow changes, report clicks.

struct TrayState {
  std::string id;  // unique among the process's tray icons
  std::shared_ptr<const Image> icon;
  std::shared_ptr<MenuNode> menu;
  std::optional<std::string> tooltip;
  std::optional<std::string> title;
  bool visible = true;
  bool menu_on_left_click = true;
  bool icon_as_template = false;             // a macOS notion: kept, without effect here
  std::optional<std::string> temp_dir_path;  // kept; icons travel as pixels, not files
};

struct TrayClick {
  std::string button;  // "Left", "Right" or "Middle"
  Point position;      // on the screen, as the tray host gives it
};

// One icon in the tray; it leaves the tray when destroyed.
class TrayIcon {
 public:
  virtual ~TrayIcon() = default;
  virtual void update(const TrayState& state) = 0;
};

class TrayBackend {
 public:
  virtual ~TrayBackend() = default;
  // Puts an icon in the tray. A click is reported through `clicked`; the menu (if any) pops
  // up on a right click, and on a left click when the state says so, its items reporting
  // through `activated`. Refused, with a text that says why, when no tray host is running.
  virtual std::expected<std::unique_ptr<TrayIcon>, std::string> create(
      const TrayState& state, std::function<void(const TrayClick&)> clicked,
      MenuActivated activated) = 0;
};

// ---- The backend ----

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

}  // namespace webshell
