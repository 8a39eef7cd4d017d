// Tray icons as pages describe them (TrayState) and what the backend does with them: show
// one in the desktop's tray, follow changes, report clicks. UI thread only.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "modules/image.h"
#include "modules/menu_backend.h"
#include "modules/platform.h"

namespace webshell::modules {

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

}  // namespace webshell::modules
