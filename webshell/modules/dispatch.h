// The window shell's built-in modules (app, event, image, menu, path, resources, tray, webview,
// window): the commands named "plugin:<module>|<command>". UI thread only.
#pragma once

#include <optional>
#include <string>

#include "core/event_hub.h"
#include "modules/platform.h"
#include "webshell/invoke.h"

namespace webshell::modules {

// What the app module reports, taken from the configuration.
struct AppInfo {
  std::string name;            // package name
  std::string version;         // package version text
  std::string identifier;
  std::string packaging_kind;
};

class ResourceTable;  // handles shared by image, menu and tray (resources.h)

struct ModuleContext {
  Platform& platform;
  EventHub& events;
  ResourceTable& resources;
  const AppInfo& app;
};

// Runs a "plugin:" command of a built-in module; nullopt when no module has that command.
// Called only for calls that the access table allowed.
std::optional<CommandResult> dispatch_builtin(const Invocation& call, ModuleContext& context);

}  // namespace webshell::modules
