// Events and exit requests travel to the UI thread through its queue, one work item each, so
// every emitter's events keep their order.
#include "win/event_delivery_win.h"

#include "win/application_win.h"

namespace webshell::win {

void ApplicationBackend::emit(std::string event, std::string payload_json) {
  queue_->post([app = app_, event = std::move(event), payload = std::move(payload_json)] {
    if (auto impl = app.lock(); impl && impl->events) impl->events->emit(event, payload);
  });
}

bool ApplicationBackend::request_exit(int code) {
  return queue_->post([app = app_, code] {
    if (auto impl = app.lock()) request_exit_now(*impl, code);
  });
}

}  // namespace webshell::win
