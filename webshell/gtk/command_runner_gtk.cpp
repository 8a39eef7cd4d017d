// Dispatch of one granted call and the JSON text of its answer.
#include "gtk/command_runner_gtk.h"

#include "gtk/application_gtk.h"

namespace webshell::gtk {

const Config& CommandRunner::config() const { return app_.config; }

const std::string& CommandRunner::bridge_key() const { return app_.bridge_key; }

std::optional<std::string> CommandRunner::label_of(WebKitWebView* webview) const {
  if (const WindowEntry* entry = app_.find_window(webview)) return entry->label;
  return std::nullopt;
}

CallBridge::Host::Answer CommandRunner::run(std::string_view command, std::string_view label,
                                            Args& args) {
  const AppHandle handle(app_.backend);
  const Invocation call{command, args, handle, label, label};
  std::optional<CommandResult> result;
  if (command.starts_with("plugin:")) {
    modules::ModuleContext context{*app_.platform, *app_.events, app_.resources, app_.app_info};
    result = modules::dispatch_builtin(call, context);
  } else if (app_.handler) {
    result = app_.handler(call);
  }
  if (!result) return {404, bridge_error::not_found(command)};
  if (!*result) return {400, std::move(result->error())};
  return {200, std::move(**result)};
}

}  // namespace webshell::gtk
