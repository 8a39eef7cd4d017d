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

bridge::Answer CommandRunner::run(std::string_view command, std::string_view label, Args& args) {
  const AppHandle handle(app_.backend);
  const Invocation call{command, args, handle, label, label};
  modules::ModuleContext context{*app_.platform, *app_.events, app_.resources, app_.app_info};
  return bridge::route_call(
      call, [&](const Invocation& builtin) { return modules::dispatch_builtin(builtin, context); },
      app_.handler);
}

}  // namespace webshell::gtk
