// Routing "plugin:<module>|<command>" calls to the built-in modules.
#include <array>
#include <atomic>
#include <memory>
#include <utility>

#include "core/bridge_protocol.h"
#include "modules/module_commands.h"

namespace webshell::modules {

namespace {

constexpr std::string_view kPrefix = bridge::kBuiltinPrefix;

// Built on the first call and kept for the life of the program, so pointers into the command
// tables stay valid. The order here is the order in which builtin_commands lists the modules.
std::span<const Module> modules() {
  static const std::array<Module, 9> all{{
      {"app", app_commands()},
      {"event", event_commands()},
      {"image", image_commands()},
      {"menu", menu_commands()},
      {"path", path_commands()},
      {"resources", resources_commands()},
      {"tray", tray_commands()},
      {"webview", webview_commands()},
      {"window", window_commands()},
  }};
  return all;
}

// For "plugin:app|name" the prefix is cut off, leaving "app|name"; the bar at 3 splits it into
// module "app" and command "name". Only the first bar splits, and both names must match exactly,
// case included.
const ModuleCommand* find_command(std::string_view command) {
  if (!command.starts_with(kPrefix)) return nullptr;
  command.remove_prefix(kPrefix.size());
  const std::size_t bar = command.find('|');
  if (bar == std::string_view::npos) return nullptr;
  const std::string_view module = command.substr(0, bar);
  const std::string_view name = command.substr(bar + 1);
  for (const auto& m : modules()) {
    if (m.name != module) continue;
    for (const auto& c : m.commands)
      if (c.name == name) return &c;
  }
  return nullptr;
}

}  // namespace

std::optional<CommandResult> dispatch_builtin(const Invocation& call, ModuleContext& context) {
  const ModuleCommand* command = find_command(call.command);
  if (!command) return std::nullopt;
  return command->body(call, context);
}

std::vector<std::string> builtin_commands() {
  std::vector<std::string> names;
  for (const auto& m : modules())
    for (const auto& c : m.commands)
      names.push_back(std::string(kPrefix) + std::string(m.name) + "|" + std::string(c.name));
  return names;
}

bridge::Answer run_page_call(std::string_view command, std::string_view label, Args& args,
                             const AppHandle& app, ModuleContext& context,
                             const CommandHandler& handler, LaterAnswer later,
                             PostToUi post_to_ui) {
  // The one label serves as both the window's and the web view's.
  Invocation call{command, args, app, label, label};
  bool deferred = false;
  // Built-in commands never get a responder, nor does any command when either callback is empty;
  // answer_later then stays empty and the handler has to answer by returning.
  if (later && post_to_ui && !command.starts_with(bridge::kBuiltinPrefix)) {
    // Captures this function's locals by reference, which is why a handler may call it only while
    // it runs. The responder it returns owns what it needs and may outlive this call.
    call.answer_later = [&deferred, &later, &post_to_ui]() -> Responder {
      deferred = true;
      // Copies of the responder share this callback and the flag below, so they count as one
      // responder.
      auto shared = std::make_shared<LaterAnswer>(std::move(later));
      auto once = std::make_shared<std::atomic<bool>>(false);
      return [shared, once, post = post_to_ui](CommandResult result) {
        // The atomic exchange lets the first answer through and drops later ones, even when two
        // threads answer at once.
        if (once->exchange(true)) return;
        // Only the result is moved on the answering thread; the bridge answer is built and
        // delivered inside the posted function, on the UI thread.
        post([shared, result = std::move(result)]() mutable {
          (*shared)(bridge::answer_of(std::move(result)));
        });
      };
    };
  }
  bridge::Answer answer = bridge::route_call(
      call, [&](const Invocation& builtin) { return dispatch_builtin(builtin, context); }, handler);
  // A command that took its responder answers through it; what it returned is not the answer.
  if (deferred && answer.status != 404) return {bridge::kValueStatus, nullptr, true};
  return answer;
}

}  // namespace webshell::modules
