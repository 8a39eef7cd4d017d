// Image, menu and tray: their commands exist (the permission tables name them) but have no
// body on this platform yet, so each answers that it is not supported.
#include <array>

#include "modules/module_commands.h"

namespace webshell::modules {

std::span<const ModuleCommand> image_commands() {
  static constexpr std::array<ModuleCommand, 5> commands{{
      {"new", nullptr},
      {"from_bytes", nullptr},
      {"from_path", nullptr},
      {"rgba", nullptr},
      {"size", nullptr},
  }};
  return commands;
}

std::span<const ModuleCommand> menu_commands() {
  static constexpr std::array<ModuleCommand, 22> commands{{
      {"new", nullptr},
      {"new_default", nullptr},
      {"append", nullptr},
      {"prepend", nullptr},
      {"insert", nullptr},
      {"remove", nullptr},
      {"remove_at", nullptr},
      {"items", nullptr},
      {"get", nullptr},
      {"popup", nullptr},
      {"set_as_app_menu", nullptr},
      {"set_as_window_menu", nullptr},
      {"set_as_macos_window_menu", nullptr},
      {"set_as_macos_help_menu", nullptr},
      {"text", nullptr},
      {"set_text", nullptr},
      {"is_enabled", nullptr},
      {"set_enabled", nullptr},
      {"is_checked", nullptr},
      {"set_checked", nullptr},
      {"set_accelerator", nullptr},
      {"set_icon", nullptr},
  }};
  return commands;
}

std::span<const ModuleCommand> tray_commands() {
  static constexpr std::array<ModuleCommand, 12> commands{{
      {"new", nullptr},
      {"get_by_id", nullptr},
      {"remove_by_id", nullptr},
      {"set_icon", nullptr},
      {"set_icon_from_path", nullptr},
      {"set_icon_as_template", nullptr},
      {"set_menu", nullptr},
      {"set_tooltip", nullptr},
      {"set_title", nullptr},
      {"set_visible", nullptr},
      {"set_show_menu_on_left_click", nullptr},
      {"set_temp_dir_path", nullptr},
  }};
  return commands;
}

}  // namespace webshell::modules
