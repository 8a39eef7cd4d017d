// The backend behind every AppHandle: events and exit requests from any thread, posted to
// the UI thread's queue and handled there in the order they were made. Every public member is
// safe from any thread.
#pragma once

#include <memory>
#include <string>

#include "webshell/app.h"
#include "webshell/app_handle.h"

namespace webshell::win {

class UiQueue;

class ApplicationBackend : public AppHandle::Backend {
 public:
  ApplicationBackend(std::weak_ptr<Application::Impl> app, std::shared_ptr<UiQueue> queue)
      : app_(std::move(app)), queue_(std::move(queue)) {}

  void emit(std::string event, std::string payload_json) override;
  // Always through the queue, also from the UI thread: the command that asks for the exit
  // finishes (and answers its page) before the windows close. False once the queue's window
  // is gone.
  bool request_exit(int code) override;
  ManagedState& state() override { return state_; }

 private:
  std::weak_ptr<Application::Impl> app_;
  std::shared_ptr<UiQueue> queue_;
  ManagedState state_;
};

}  // namespace webshell::win
