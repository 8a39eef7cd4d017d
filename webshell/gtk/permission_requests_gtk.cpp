// The engine's permission requests: a page whose origin the access table grants may show
// notifications (through GNotification); every other request is refused without a prompt.
#include <string>

#include "gtk/window_defaults_gtk.h"

namespace webshell::gtk {

namespace {

// True only while the view shows a granted page: the view must have a URI, its origin must pass
// origin_granted, and on_own_page must be clear. A null URI ends the test before origin_granted is
// reached, so a view that has loaded nothing is refused.
bool page_granted(WindowDefaults& defaults) {
  const char* uri = webkit_web_view_get_uri(defaults.webview);
  return uri && origin_granted(defaults, uri) && !defaults.on_own_page;
}

gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request,
                               gpointer data) {
  auto& defaults = *static_cast<WindowDefaults*>(data);
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request) && page_granted(defaults))
    webkit_permission_request_allow(request);
  else
    webkit_permission_request_deny(request);
  // TRUE marks the request as handled on both branches, so WebKit's default handler does not
  // decide it again.
  return TRUE;
}

gboolean on_show_notification(WebKitWebView*, WebKitNotification* notification,
                              gpointer data) {
  auto& defaults = *static_cast<WindowDefaults*>(data);
  // The grant is tested again for each notification, since the view may have moved to another page
  // after permission was given. TRUE here drops the notification without WebKit showing its own.
  if (!page_granted(defaults)) return TRUE;
  const char* title = webkit_notification_get_title(notification);
  const char* body = webkit_notification_get_body(notification);
  // g_notification_new needs a non-null title, hence the empty fallback.
  const auto shown = adopt(g_notification_new(title ? title : ""));
  if (body && *body) g_notification_set_body(shown.get(), body);
  // Notification 7 is sent as "page-7"; sending the same id again replaces the one still shown.
  const std::string id = "page-" + std::to_string(webkit_notification_get_id(notification));
  g_application_send_notification(G_APPLICATION(defaults.app->gtk_app), id.c_str(), shown.get());
  return TRUE;
}

}  // namespace

void attach_permission_requests(WindowDefaults& defaults) {
  connect_to_defaults(defaults.webview, "permission-request", G_CALLBACK(on_permission_request),
                      defaults);
  connect_to_defaults(defaults.webview, "show-notification", G_CALLBACK(on_show_notification),
                      defaults);
}

}  // namespace webshell::gtk
