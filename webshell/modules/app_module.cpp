// plugin:app: what the application is, and application-level listeners.
#include <array>

#include "webshell/command_args.h"
#include "modules/module_commands.h"

namespace webshell::modules {

namespace {

using json = webshell::Json;

CommandResult name(const Invocation&, ModuleContext& context) { return json(context.app.name); }
CommandResult version(const Invocation&, ModuleContext& context) {
  return json(context.app.version);
}
CommandResult identifier(const Invocation&, ModuleContext& context) {
  return json(context.app.identifier);
}
CommandResult packaging_kind(const Invocation&, ModuleContext& context) {
  return json(context.app.packaging_kind);
}
// Answers with the shell's compiled-in version, whereas version above answers with the
// application's own from the context.
CommandResult shell_version(const Invocation&, ModuleContext&) {
  return json(std::string(kShellVersion));
}
CommandResult supports_multiple_windows(const Invocation&, ModuleContext&) { return json(true); }

// Application-level listeners are listeners of application-wide events, held by the hub.
CommandResult register_listener(const Invocation& call, ModuleContext& context) {
  auto event = command_args::required_string(call, "event");
  if (!event) return std::unexpected(event.error());
  // Checked before the hub is touched, so a call with a bad name fails without registering
  // anything.
  if (!EventHub::valid_event_name(*event))
    return std::unexpected(bridge_error::invalid_argument(
        call.command, "event",
        "event names hold only letters, digits, \"-\", \"/\", \":\", \"_\""));
  auto handler = command_args::required_id(call, "handler");
  if (!handler) return std::unexpected(handler.error());
  // The listener is filed under the label carried by the call, not one read from the arguments, so
  // a page registers only for its own web view. The event name is moved away here, after the last
  // check that can fail.
  context.events.listen(call.webview_label, std::move(*event), *handler);
  return json(*handler);
}

// Hands the hub the same three values that register_listener gave it: the calling web view's
// label, the event name and the handler number. A page must therefore keep the number it
// registered with. Success resolves to null.
CommandResult remove_listener(const Invocation& call, ModuleContext& context) {
  auto event = command_args::required_string(call, "event");
  if (!event) return std::unexpected(event.error());
  auto handler = command_args::required_id(call, "handler");
  if (!handler) return std::unexpected(handler.error());
  context.events.unlisten(call.webview_label, *event, *handler);
  return json(nullptr);
}

}  // namespace

// The table has static storage, so the span stays valid after the return and the dispatcher can
// keep it.
std::span<const ModuleCommand> app_commands() {
  static constexpr std::array<ModuleCommand, 8> commands{{
      {"name", name},
      {"version", version},
      {"identifier", identifier},
      {"packaging_kind", packaging_kind},
      {"shell_version", shell_version},
      {"supports_multiple_windows", supports_multiple_windows},
      {"register_listener", register_listener},
      {"remove_listener", remove_listener},
  }};
  return commands;
}

}  // namespace webshell::modules
