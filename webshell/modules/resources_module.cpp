// plugin:resources: pages release the handles they hold.
#include <array>

#include "webshell/command_args.h"
#include "modules/module_commands.h"
#include "modules/resources.h"

namespace webshell::modules {

namespace {

// {rid}: releases the handle; only the web view that holds it may.
CommandResult close(const Invocation& call, ModuleContext& context) {
  auto id = command_args::required_id(call, "rid");
  if (!id) return std::unexpected(id.error());
  if (auto closed = context.resources.close(call.webview_label, *id); !closed)
    return std::unexpected(closed.error());
  return Json(nullptr);
}

}  // namespace

std::span<const ModuleCommand> resources_commands() {
  static constexpr std::array<ModuleCommand, 1> commands{{{"close", close}}};
  return commands;
}

}  // namespace webshell::modules
