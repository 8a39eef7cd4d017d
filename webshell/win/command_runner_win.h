// Runs granted page calls for the call scheme: "plugin:" commands through the built-in
// modules, every other one through the application's command handler. UI thread only, except
// post_to_ui.
#pragma once

#include "webshell/app.h"
#include "win/call_bridge_win.h"

namespace webshell::win {

class CommandRunner : public CallBridge::Host {
 public:
  explicit CommandRunner(Application::Impl& app) : app_(app) {}

  const Config& config() const override;
  const std::string& bridge_key() const override;
  std::optional<std::string> label_of(ICoreWebView2* webview) const override;
  bridge::Answer run(std::string_view command, std::string_view label, Args& args,
                     LaterAnswer later) override;
  bool post_to_ui(std::function<void()> work) override;

 private:
  Application::Impl& app_;
};

}  // namespace webshell::win
