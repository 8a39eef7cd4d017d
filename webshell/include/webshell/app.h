// The window shell's application: a builder with defaults, a one-shot setup hook, the command
// handler, and the event loop. Everything here belongs to the UI thread (the thread that calls
// main) unless a member says otherwise.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "webshell/app_handle.h"
#include "webshell/config.h"
#include "webshell/invoke.h"
#include "webshell/state.h"

namespace webshell {

class Application;

// Runs once, on the UI thread, when the event loop is ready and before any page call is
// handled. An error is fatal: the window shell reports that setup failed and ends abnormally.
using SetupHook = std::function<std::expected<void, std::string>(Application&)>;

class Builder {
 public:
  Builder();  // the window shell's defaults
  Builder& setup(SetupHook hook);
  Builder& invoke_handler(CommandHandler handler);
  // Builds the application (display, web context, asset and call schemes). Fails with a text
  // when that is impossible, for example when no display can be opened.
  std::expected<Application, std::string> build(Config config) &&;

 private:
  SetupHook setup_;
  CommandHandler handler_;
};

class Application {
 public:
  ManagedState& state();
  AppHandle handle() const;  // the handle may be copied to and used from any thread
  // Runs the event loop. Never returns: the process ends with status 0 after the last window
  // has closed, or with the code of an exit request.
  [[noreturn]] void run();

  struct Impl;
  explicit Application(std::shared_ptr<Impl> impl);
  Impl& impl() { return *impl_; }

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace webshell
