// Dispatch of one granted call and the JSON text of its answer.
#include "gtk/command_runner_gtk.h"

#include <atomic>
#include <memory>
#include <utility>

#include "gtk/application_gtk.h"

namespace webshell::gtk {

const Config& CommandRunner::config() const { return app_.config; }

const std::string& CommandRunner::bridge_key() const { return app_.bridge_key; }

std::optional<std::string> CommandRunner::label_of(WebKitWebView* webview) const {
  if (const WindowEntry* entry = app_.find_window(webview)) return entry->label;
  return std::nullopt;
}

namespace {

// A later answer, carried to the UI thread.
struct LaterResult {
  CallBridge::Host::LaterAnswer later;
  CommandResult result;
};

}  // namespace

bridge::Answer CommandRunner::run(std::string_view command, std::string_view label, Args& args) {
  return run_deferrable(command, label, args, nullptr);
}

bridge::Answer CommandRunner::run_deferrable(std::string_view command, std::string_view label,
                                             Args& args, LaterAnswer later) {
  const AppHandle handle(app_.backend);
  Invocation call{command, args, handle, label, label};
  bool deferred = false;
  if (later && !command.starts_with("plugin:")) {
    call.answer_later = [&deferred, &later]() -> Responder {
      deferred = true;
      auto shared = std::make_shared<LaterAnswer>(std::move(later));
      auto once = std::make_shared<std::atomic<bool>>(false);
      return [shared, once](CommandResult result) {
        if (once->exchange(true)) return;
        auto* carried = new LaterResult{*shared, std::move(result)};
        g_main_context_invoke_full(
            nullptr, G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
              auto* r = static_cast<LaterResult*>(data);
              try {
                r->later(bridge::answer_of(std::move(r->result)));
              } catch (...) {  // nothing may escape into GLib
              }
              return G_SOURCE_REMOVE;
            },
            carried, [](gpointer data) { delete static_cast<LaterResult*>(data); });
      };
    };
  }
  modules::ModuleContext context{*app_.platform, *app_.events, app_.resources, app_.app_info};
  bridge::Answer answer = bridge::route_call(
      call, [&](const Invocation& builtin) { return modules::dispatch_builtin(builtin, context); },
      app_.handler);
  // A command that took its responder answers through it; what it returned is not the answer.
  if (deferred && answer.status != 404) return {bridge::kValueStatus, nullptr, true};
  return answer;
}

}  // namespace webshell::gtk
