// The list of the built-in modules' permission tables that the build compiled in.
#include "webshell/permissions.h"

#include <array>

namespace webshell::permissions {

namespace embedded {
extern const std::string_view k_app, k_core, k_event, k_image, k_menu, k_path, k_resources, k_tray,
    k_webview, k_window;
}  // namespace embedded

std::span<const BuiltinTable> builtin_tables() {
  static const std::array<BuiltinTable, 10> tables{{
      {"app.json", embedded::k_app},
      {"core.json", embedded::k_core},
      {"event.json", embedded::k_event},
      {"image.json", embedded::k_image},
      {"menu.json", embedded::k_menu},
      {"path.json", embedded::k_path},
      {"resources.json", embedded::k_resources},
      {"tray.json", embedded::k_tray},
      {"webview.json", embedded::k_webview},
      {"window.json", embedded::k_window},
  }};
  return tables;
}

std::expected<std::vector<acl::PermissionTable>, std::string> parse_builtin_tables() {
  std::vector<acl::PermissionTable> result;
  for (const auto& table : builtin_tables()) {
    auto parsed = acl::parse_permission_table(table.json);
    if (!parsed) return std::unexpected(std::string(table.name) + ": " + parsed.error());
    result.push_back(std::move(*parsed));
  }
  return result;
}

}  // namespace webshell::permissions
