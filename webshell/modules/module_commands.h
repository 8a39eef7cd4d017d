// The command lists of the built-in modules, as dispatch reads them. A command without a body
// exists (its permissions are in the module's table) but is not built on this platform yet.
// UI thread only.
#pragma once

#include <span>
#include <string_view>

#include "modules/dispatch.h"

namespace webshell::modules {

using CommandBody = CommandResult (*)(const Invocation& call, ModuleContext& context);

struct ModuleCommand {
  std::string_view name;  // without the "plugin:<module>|" prefix
  CommandBody body;       // nullptr: answers that it is not supported yet
};

struct Module {
  std::string_view name;
  std::span<const ModuleCommand> commands;
};

std::span<const ModuleCommand> app_commands();
std::span<const ModuleCommand> event_commands();
std::span<const ModuleCommand> image_commands();
std::span<const ModuleCommand> menu_commands();
std::span<const ModuleCommand> path_commands();
std::span<const ModuleCommand> resources_commands();
std::span<const ModuleCommand> tray_commands();
std::span<const ModuleCommand> webview_commands();
std::span<const ModuleCommand> window_commands();

}  // namespace webshell::modules
