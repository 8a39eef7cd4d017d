// The window shell's built-in modules (app, event, image, menu, path, resources, tray, webview,
// window): the commands named "plugin:<module>|<command>". UI thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/bridge_protocol.h"
#include "core/event_hub.h"
#include "webshell/backend.h"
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

// The window shell's own version, reported by plugin:app|shell_version.
inline constexpr std::string_view kShellVersion = "0.1.0";

struct ModuleContext {
  Platform& platform;
  EventHub& events;
  ResourceTable& resources;
  const AppInfo& app;
};

// Runs a "plugin:" command of a built-in module; nullopt when no module has that command.
// Called only for calls that the access table allowed.
// A command that exists but is not built on this platform yet answers
// "<command>: not supported on this platform yet".
std::optional<CommandResult> dispatch_builtin(const Invocation& call, ModuleContext& context);

// Every command of the built-in modules, "plugin:<module>|<command>", in module order.
std::vector<std::string> builtin_commands();

// Runs a granted page call as the backends' bridges do: a built-in command through
// dispatch_builtin, every other one through `handler` (bridge::route_call). With `later`, an
// application command may take a responder and answer after it returned: the answer then
// comes back with `later` set, and `later` receives the real one once, on the UI thread,
// carried there by `post_to_ui` (called from whichever thread the command answers on).
using LaterAnswer = std::function<void(bridge::Answer)>;
using PostToUi = std::function<void(std::function<void()>)>;
bridge::Answer run_page_call(std::string_view command, std::string_view label, Args& args,
                             const AppHandle& app, ModuleContext& context,
                             const CommandHandler& handler, LaterAnswer later,
                             PostToUi post_to_ui);

}  // namespace webshell::modules
