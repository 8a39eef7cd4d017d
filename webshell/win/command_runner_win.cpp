// Dispatch of one granted call; a later answer is carried to the UI thread by its queue.
#include "win/command_runner_win.h"

#include <atomic>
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
  const AppHandle handle(app_.backend);
  Invocation call{command, args, handle, label, label};
  bool deferred = false;
  if (later && !command.starts_with(bridge::kBuiltinPrefix)) {
    std::weak_ptr<UiQueue> queue = app_.queue;
    call.answer_later = [&deferred, &later, queue]() -> Responder {
      deferred = true;
      auto shared = std::make_shared<LaterAnswer>(std::move(later));
      auto once = std::make_shared<std::atomic<bool>>(false);
      // The responder may be called from any thread, once; the answer goes out on the UI
      // thread. With the loop gone there is no page left to answer.
      return [shared, once, queue](CommandResult result) {
        if (once->exchange(true)) return;
        if (auto ui = queue.lock())
          ui->post([shared, result = std::move(result)]() mutable {
            (*shared)(bridge::answer_of(std::move(result)));
          });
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

}  // namespace webshell::win
