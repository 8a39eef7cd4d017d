// Dispatch of one granted call and the JSON text of its answer.
#include "gtk/command_runner_gtk.h"

#include <functional>
#include <utility>

#include "gtk/application_gtk.h"

namespace webshell::gtk {

const Config& CommandRunner::config() const { return app_.config; }

const std::string& CommandRunner::bridge_key() const { return app_.bridge_key; }

std::optional<std::string> CommandRunner::label_of(WebKitWebView* webview) const {
  if (const WindowEntry* entry = app_.find_window(webview)) return entry->label;
  return std::nullopt;
}

bridge::Answer CommandRunner::run(std::string_view command, std::string_view label, Args& args) {
  return run_deferrable(command, label, args, nullptr);
}

namespace {

// Runs `work` on the UI thread: the default main context's, from any thread.
void post_to_main_loop(std::function<void()> work) {
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        try {
          (*static_cast<std::function<void()>*>(data))();
        } catch (...) {  // nothing may escape into GLib
        }
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(work)),
      [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace

bridge::Answer CommandRunner::run_deferrable(std::string_view command, std::string_view label,
                                             Args& args, LaterAnswer later) {
  modules::ModuleContext context{*app_.platform, *app_.events, app_.resources, app_.app_info};
  return modules::run_page_call(command, label, args, AppHandle(app_.backend), context,
                                app_.handler, std::move(later), post_to_main_loop);
}

}  // namespace webshell::gtk
