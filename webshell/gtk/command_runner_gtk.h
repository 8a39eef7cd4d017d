// Runs granted page calls: "plugin:" commands through the built-in modules, every other one
// through the application's command handler. UI thread only.
#pragma once

#include "gtk/call_scheme_gtk.h"
#include "webshell/app.h"

namespace webshell::gtk {

class CommandRunner : public CallBridge::Host {
 public:
  explicit CommandRunner(Application::Impl& app) : app_(app) {}

  const Config& config() const override;
  const std::string& bridge_key() const override;
  std::optional<std::string> label_of(WebKitWebView* webview) const override;
  bridge::Answer run(std::string_view command, std::string_view label, Args& args) override;
  bridge::Answer run_deferrable(std::string_view command, std::string_view label, Args& args,
                                LaterAnswer later) override;

 private:
  Application::Impl& app_;
};

}  // namespace webshell::gtk
