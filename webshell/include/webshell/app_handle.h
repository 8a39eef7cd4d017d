// A copyable handle on the running application, for command bodies and the threads they
// start: application-wide events and the exit request. Every member is safe from any thread;
// work that needs the UI thread is posted to the event loop.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "webshell/state.h"

namespace webshell {

class AppHandle {
 public:
  // What a backend (the GTK one, or a recording stand-in in unit tests) provides.
  class Backend {
   public:
    virtual ~Backend() = default;
    // Delivers `payload_json` (JSON text) to every listener of `event` in every web view of
    // the application, in emission order. Safe from any thread.
    virtual void emit(std::string event, std::string payload_json) = 0;
    // Asks the event loop to run the normal exit sequence and end the process with `code`.
    // False when the loop can no longer take the request. Safe from any thread.
    virtual bool request_exit(int code) = 0;
    virtual ManagedState& state() = 0;
  };

  explicit AppHandle(std::shared_ptr<Backend> backend) : backend_(std::move(backend)) {}

  void emit(std::string_view event, std::string payload_json) const {
    backend_->emit(std::string(event), std::move(payload_json));
  }
  bool request_exit(int code) const { return backend_->request_exit(code); }
  ManagedState& state() const { return backend_->state(); }

 private:
  std::shared_ptr<Backend> backend_;
};

}  // namespace webshell
