// The permission tables of the window shell's built-in modules (app, event, image, menu, path,
// resources, tray, webview, window) and the "core" table whose default set gathers the nine
// module default sets. The texts are compiled in; immutable, any thread.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "webshell/acl.h"

namespace webshell::permissions {

struct BuiltinTable {
  std::string_view name;  // the data file: "window.json"
  std::string_view json;
};

// The ten tables, in a fixed order.
std::span<const BuiltinTable> builtin_tables();

// The ten tables parsed; an error names the file. Meant for the configuration thread.
std::expected<std::vector<acl::PermissionTable>, std::string> parse_builtin_tables();

}  // namespace webshell::permissions
