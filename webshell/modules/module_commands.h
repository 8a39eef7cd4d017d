// The command lists of the built-in modules, as dispatch reads them: each command has a body
// and its allow- and deny- permissions in the module's table. UI thread only.
#pragma once

#include <span>
#include <string_view>

#include "modules/dispatch.h"

namespace webshell::modules {

using CommandBody = CommandResult (*)(const Invocation& call, ModuleContext& context);

struct ModuleCommand {
  std::string_view name;  // without the "plugin:<module>|" prefix
  CommandBody body;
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
