// The defaults of a main window: the shared state and the helpers its parts use.
#include "gtk/window_defaults_gtk.h"

#include <algorithm>
#include <cctype>

namespace webshell::gtk {

namespace {

constexpr const char* kDataKey = "webshell-window-defaults";

// Called by GObject when the web view drops its data. stop_retrying is handed the struct, so it
// has to run before the delete.
void free_defaults(gpointer data) {
  auto* defaults = static_cast<WindowDefaults*>(data);
  stop_retrying(*defaults);
  delete defaults;
}

}  // namespace

void attach_window_defaults(Application::Impl& app, WindowEntry& entry,
                            const std::string& address) {
  auto* defaults = new WindowDefaults();
  defaults->app = &app;
  defaults->label = entry.label;
  defaults->window = entry.window;
  defaults->webview = entry.webview;
  defaults->top_bars = entry.top_bars;
  defaults->start_address = address;
  defaults->start_origin = origin_of(address);
  const char* title = gtk_window_get_title(entry.window);
  defaults->plain_title = title ? title : "";
  defaults->persian = in_arabic_script(defaults->plain_title);
  // From here the web view owns the struct. It is stored before the attach calls, so defaults_of
  // already finds it during them. Attach once per view: storing under the same key again frees the
  // earlier struct.
  g_object_set_data_full(G_OBJECT(entry.webview), kDataKey, defaults, free_defaults);
  attach_navigation(*defaults);
  attach_own_pages(*defaults);
  attach_process_recovery(*defaults);
  attach_browser_keys(*defaults);
  attach_permission_requests(*defaults);
}

WindowDefaults* defaults_of(WebKitWebView* webview) {
  if (!webview) return nullptr;
  return static_cast<WindowDefaults*>(g_object_get_data(G_OBJECT(webview), kDataKey));
}

void refresh_top_bars(WindowDefaults& defaults) {
  // Reads each bar's own visible flag. gtk_widget_is_visible would also ask the parents, so bars
  // inside a hidden top_bars would never count and it could not be shown again. A bar that does
  // not exist yet is null.
  const bool any = (defaults.back_bar && gtk_widget_get_visible(defaults.back_bar)) ||
                   (defaults.find_bar && gtk_widget_get_visible(defaults.find_bar));
  gtk_widget_set_visible(GTK_WIDGET(defaults.top_bars), any);
}

std::string origin_of(std::string_view uri) {
  // g_uri_parse needs a terminated string, which a string_view does not promise.
  const std::string text(uri);
  const Owned<GUri, g_uri_unref> parsed(g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr));
  if (!parsed) return {};
  std::string origin;
  const char* scheme = g_uri_get_scheme(parsed.get());
  const char* host = g_uri_get_host(parsed.get());
  if (scheme && host && *host) {
    origin = std::string(scheme) + "://" + host;
    const int port = g_uri_get_port(parsed.get());
    if (port > 0) origin += ":" + std::to_string(port);
    std::transform(origin.begin(), origin.end(), origin.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  }
  return origin;
}

std::string host_of(std::string_view uri) {
  const std::string text(uri);
  const Owned<GUri, g_uri_unref> parsed(g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr));
  if (!parsed) return {};
  std::string host = g_uri_get_host(parsed.get()) ? g_uri_get_host(parsed.get()) : "";
  std::transform(host.begin(), host.end(), host.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return host;
}

bool origin_granted(const WindowDefaults& defaults, std::string_view uri) {
  const std::string origin = origin_of(uri);
  if (origin.empty()) return false;
  const acl::AccessTable& access = defaults.app->config.access;
  // One matching grant is enough; an empty table grants nothing.
  return std::any_of(access.grants().begin(), access.grants().end(), [&](const auto& grant) {
    return access.allows(grant.command, defaults.label, defaults.label, origin);
  });
}

bool in_arabic_script(std::string_view text) {
  const std::string copy(text);
  // Needed before the loop, because g_utf8_next_char does not check its input and could step past
  // the end of malformed text.
  if (!g_utf8_validate(copy.c_str(), static_cast<gssize>(copy.size()), nullptr)) return false;
  for (const char* p = copy.c_str(); *p; p = g_utf8_next_char(p)) {
    // A single such letter decides, so a mostly Latin title with one Persian word counts too.
    if (g_unichar_get_script(g_utf8_get_char(p)) == G_UNICODE_SCRIPT_ARABIC) return true;
  }
  return false;
}

}  // namespace webshell::gtk
