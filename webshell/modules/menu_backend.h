// Menus as pages build them (a tree of MenuNode) and what the backend does with them: pop a
// menu up, show it as a window's menu bar, follow later changes, parse accelerators. UI
// thread only.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "modules/image.h"
#include "modules/platform.h"

namespace webshell::modules {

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

}  // namespace webshell::modules
