// plugin:event: pages listen to application-wide events and emit them.
#include <array>

#include "webshell/command_args.h"
#include "modules/module_commands.h"

namespace webshell::modules {

namespace {

using command_args::Read;
using json = webshell::Json;

Read<std::string> event_name(const Invocation& call) {
  auto event = command_args::required_string(call, "event");
  if (!event) return event;
  if (!EventHub::valid_event_name(*event))
    return std::unexpected(bridge_error::invalid_argument(
        call.command, "event",
        "event names hold only letters, digits, \"-\", \"/\", \":\", \"_\""));
  return event;
}

// {event, handler}: the page's handler (numbered by the page's script bundle) listens; the
// answer is the handler's number, which unlisten takes back.
CommandResult listen(const Invocation& call, ModuleContext& context) {
  auto event = event_name(call);
  if (!event) return std::unexpected(event.error());
  auto handler = command_args::required_id(call, "handler");
  if (!handler) return std::unexpected(handler.error());
  context.events.listen(call.webview_label, std::move(*event), *handler);
  return json(*handler);
}

CommandResult unlisten(const Invocation& call, ModuleContext& context) {
  auto event = event_name(call);
  if (!event) return std::unexpected(event.error());
  auto handler = command_args::required_id(call, "handler");
  if (!handler) return std::unexpected(handler.error());
  context.events.unlisten(call.webview_label, *event, *handler);
  return json(nullptr);
}

// {event, payload}: to every listener in every web view.
CommandResult emit(const Invocation& call, ModuleContext& context) {
  auto event = event_name(call);
  if (!event) return std::unexpected(event.error());
  auto payload = command_args::json_text(call, "payload");
  if (!payload) return std::unexpected(payload.error());
  context.events.emit(*event, *payload);
  return json(nullptr);
}

// {target, event, payload}: to the listeners in the web view labelled `target` only.
CommandResult emit_to(const Invocation& call, ModuleContext& context) {
  auto target = command_args::required_string(call, "target");
  if (!target) return std::unexpected(target.error());
  auto event = event_name(call);
  if (!event) return std::unexpected(event.error());
  auto payload = command_args::json_text(call, "payload");
  if (!payload) return std::unexpected(payload.error());
  context.events.emit(*event, *payload, *target);
  return json(nullptr);
}

}  // namespace

std::span<const ModuleCommand> event_commands() {
  static constexpr std::array<ModuleCommand, 4> commands{{
      {"listen", listen},
      {"unlisten", unlisten},
      {"emit", emit},
      {"emit_to", emit_to},
  }};
  return commands;
}

}  // namespace webshell::modules
