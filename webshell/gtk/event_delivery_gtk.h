// The backend behind every AppHandle: events and exit requests from any thread, posted to
// the GTK main loop and handled there in the order they were made. Every public member is
// safe from any thread.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "webshell/app.h"
#include "webshell/app_handle.h"

namespace webshell::gtk {

class ApplicationBackend : public AppHandle::Backend,
                           public std::enable_shared_from_this<ApplicationBackend> {
 public:
  explicit ApplicationBackend(std::weak_ptr<Application::Impl> app) : app_(std::move(app)) {}

  void emit(std::string event, std::string payload_json) override;
  bool request_exit(int code) override;
  ManagedState& state() override { return state_; }

  // The main loop has ended: later requests are refused.
  void close() { open_ = false; }

 private:
  struct Pending {
    std::string event;
    std::string payload;
  };
  void deliver_pending();  // UI thread

  std::weak_ptr<Application::Impl> app_;
  ManagedState state_;
  std::atomic<bool> open_{true};
  std::mutex mutex_;
  std::deque<Pending> pending_;
  bool delivery_posted_ = false;  // guarded by mutex_
};

}  // namespace webshell::gtk
