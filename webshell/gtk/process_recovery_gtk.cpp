// When the web process of a window ends: one line on stderr with the reason and the page
// loads again at once; when it ends again within a minute, the window shell's "the page
// stopped" page with "Reload" instead, so a page that kills its process in a loop never spins.
#include <cstdio>
#include <string>

#include "gtk/window_defaults_gtk.h"

namespace webshell::gtk {

namespace {

constexpr gint64 kQuietPeriod = gint64{60} * G_USEC_PER_SEC;

const char* reason_text(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED: return "it crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return "it exceeded the memory limit";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API: return "it was ended on purpose";
  }
  return "unknown reason";
}

void on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                   gpointer data) {
  auto& defaults = *static_cast<WindowDefaults*>(data);
  try {
    const gint64 now = g_get_monotonic_time();
    const bool again = defaults.last_termination != 0 &&
                       now - defaults.last_termination < kQuietPeriod;
    const char* current = webkit_web_view_get_uri(view);
    std::string uri = current && *current ? current : defaults.start_address;
    if (defaults.on_own_page && !defaults.failed_uri.empty()) uri = defaults.failed_uri;
    std::fprintf(stderr, "the web process of window \"%s\" ended (%s); %s\n",
                 defaults.label.c_str(), reason_text(reason),
                 reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API ? "left as it is"
                 : again ? "showing the stopped page"
                         : "loading the page again");
    std::fflush(stderr);
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    defaults.last_termination = now;
    stop_retrying(defaults);
    if (again)
      show_own_page(defaults, OwnPage::page_stopped, uri, reason_text(reason));
    else
      webkit_web_view_load_uri(view, uri.c_str());
  } catch (...) {  // nothing may escape into GLib
  }
}

}  // namespace

void attach_process_recovery(WindowDefaults& defaults) {
  connect_to_defaults(defaults.webview, "web-process-terminated", G_CALLBACK(on_terminated),
                      defaults);
}

}  // namespace webshell::gtk
