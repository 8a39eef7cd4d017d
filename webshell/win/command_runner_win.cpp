// Dispatch of one granted call; a later answer is carried to the UI thread by its queue.
#include "win/command_runner_win.h"

#include <memory>
#include <utility>

#include "win/application_win.h"

namespace webshell::win {

const Config& CommandRunner::config() const { return app_.config; }

const std::string& CommandRunner::bridge_key() const { return app_.bridge_key; }

std::optional<std::string> CommandRunner::label_of(ICoreWebView2* webview) const {
  if (const WindowEntry* entry = app_.find_window(webview)) return entry->label;
  return std::nullopt;
}

bool CommandRunner::post_to_ui(std::function<void()> work) {
  return app_.queue->post(std::move(work));
}

bridge::Answer CommandRunner::run(std::string_view command, std::string_view label, Args& args,
                                  LaterAnswer later) {
  modules::ModuleContext context{*app_.platform, *app_.events, app_.resources, app_.app_info};
  // With the loop gone there is no page left to answer.
  std::weak_ptr<UiQueue> queue = app_.queue;
  return modules::run_page_call(command, label, args, AppHandle(app_.backend), context,
                                app_.handler, std::move(later),
                                [queue](std::function<void()> work) {
                                  if (auto ui = queue.lock()) ui->post(std::move(work));
                                });
}

}  // namespace webshell::win
