// Events and exit requests travel to the main loop through g_main_context_invoke.
#include "gtk/event_delivery_gtk.h"

#include <glib.h>

#include "gtk/application_gtk.h"

namespace webshell::gtk {

namespace {

bool on_ui_thread() { return g_main_context_is_owner(g_main_context_default()); }

}  // namespace

void ApplicationBackend::emit(std::string event, std::string payload_json) {
  if (!open_) return;
  bool post = false;
  {
    std::lock_guard lock(mutex_);
    pending_.push_back({std::move(event), std::move(payload_json)});
    if (!delivery_posted_) post = delivery_posted_ = true;
  }
  // On the UI thread with nothing queued the event goes out at once; otherwise behind the
  // events queued before it, so every emitter's events keep their order.
  if (post && on_ui_thread()) {
    {
      std::lock_guard lock(mutex_);
      delivery_posted_ = false;
    }
    deliver_pending();
    return;
  }
  if (!post) return;
  auto* self = new std::shared_ptr<ApplicationBackend>(shared_from_this());
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto& backend = *static_cast<std::shared_ptr<ApplicationBackend>*>(data);
        {
          std::lock_guard lock(backend->mutex_);
          backend->delivery_posted_ = false;
        }
        try {
          backend->deliver_pending();
        } catch (...) {  // nothing may escape into GLib; the event is lost, the loop goes on
        }
        return G_SOURCE_REMOVE;
      },
      self, [](gpointer data) { delete static_cast<std::shared_ptr<ApplicationBackend>*>(data); });
}

void ApplicationBackend::deliver_pending() {
  auto app = app_.lock();
  for (;;) {
    Pending next;
    {
      std::lock_guard lock(mutex_);
      if (pending_.empty()) return;
      next = std::move(pending_.front());
      pending_.pop_front();
    }
    if (app && app->events) app->events->emit(next.event, next.payload);
  }
}

bool ApplicationBackend::request_exit(int code) {
  if (!open_) return false;
  struct Request {
    std::weak_ptr<Application::Impl> app;
    int code;
  };
  // Always through the loop, also from the UI thread: the command that asks for the exit
  // finishes (and answers its page) before the windows close.
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        auto* request = static_cast<Request*>(data);
        if (auto app = request->app.lock()) request_exit_now(*app, request->code);
        return G_SOURCE_REMOVE;  // request_exit_now does not throw
      },
      new Request{app_, code}, [](gpointer data) { delete static_cast<Request*>(data); });
  g_source_attach(source, nullptr);
  g_source_unref(source);
  return true;
}

}  // namespace webshell::gtk
