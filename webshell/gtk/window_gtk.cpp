// A GtkWindow holding one WebKitWebView, both under the builder's label.
#include <cmath>

#include "core/builders.h"
#include "gtk/application_gtk.h"
#include "gtk/owned_gtk.h"
#include "gtk/view_hooks_gtk.h"
#include "gtk/window_defaults_gtk.h"
#include "webshell/window.h"

namespace webshell {

using gtk::WindowEntry;

namespace {

void on_load_changed(WebKitWebView* webview, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  // A new document: listeners and handles of the old one are gone with it.
  auto* app = static_cast<Application::Impl*>(data);
  try {
    if (WindowEntry* entry = app->find_window(webview)) {
      if (app->events) app->events->forget_webview(entry->label);
      app->resources.forget_webview(entry->label);
    }
  } catch (...) {  // nothing may escape into GLib
  }
}

void on_inspector_closed(WebKitWebInspector* inspector, gpointer data) {
  auto* app = static_cast<Application::Impl*>(data);
  auto* webview = WEBKIT_WEB_VIEW(webkit_web_inspector_get_web_view(inspector));
  if (WindowEntry* entry = app->find_window(webview))
    entry->devtools_open = false;
}

void on_destroy(GtkWidget* window, gpointer data) {
  static_cast<Application::Impl*>(data)->forget_window(GTK_WINDOW(window));
}

void add_script(WebKitUserContentManager* content, const std::string& source,
                WebKitUserContentInjectedFrames frames) {
  const gtk::Owned<WebKitUserScript, webkit_user_script_unref> script(webkit_user_script_new(
      source.c_str(), frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
  webkit_user_content_manager_add_script(content, script.get());
}

int pixels(double logical) { return static_cast<int>(std::lround(logical)); }

// Overlay scrollbars fade out after every scroll in about 50 steps of 50 ms, and each step
// repaints in the web process and in this window: about 200 ms of CPU per wheel notch, three
// times what the scroll itself costs, and the same again after start-up. Classic scrollbars
// stay still. The engine reads the toolkit's setting (per screen, not per view; nothing else in
// the window scrolls). A page's own scrollbar styling applies either way, and a user's
// GTK_OVERLAY_SCROLLING stays as it is.
void prefer_still_scrollbars() {
  if (g_getenv("GTK_OVERLAY_SCROLLING")) return;
  g_object_set(gtk_settings_get_default(), "gtk-overlay-scrolling", FALSE, nullptr);
}

}  // namespace

std::expected<void, std::string> WindowBuilder::build() {
  Application::Impl& app = app_.impl();
  if (!app.profile.context) return std::unexpected("the application has no web context");
  if (auto usable = check_window_settings(label_, app.find_window(label_) != nullptr, width_,
                                          height_);
      !usable)
    return std::unexpected(usable.error());
  const std::string address = window_address(url_);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_application(GTK_WINDOW(window), app.gtk_app);
  gtk_window_set_title(GTK_WINDOW(window), title_.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), pixels(width_), pixels(height_));
  if (min_width_ > 0 || min_height_ > 0) {
    GdkGeometry geometry{};
    geometry.min_width = pixels(min_width_);
    geometry.min_height = pixels(min_height_);
    gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }

  // The script bundle first, in every frame; then the window's own script, top frame only.
  // Both run at document start, before the document's scripts, in this order.
  prefer_still_scrollbars();
  const auto content = gtk::adopt(webkit_user_content_manager_new());
  if (app.config.script_interface)
    add_script(content.get(), app.script_bundle, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES);
  if (!init_script_.empty())
    add_script(content.get(), init_script_, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME);
  auto* webview =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app.profile.context,
                                   "user-content-manager", content.get(), nullptr));
  // Composited (accelerated) drawing costs here, without a GPU, about 100 MB of memory and
  // seconds of CPU after every load in the software GL driver, for nothing a page can see;
  // pages are drawn the same without it.
  webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(webview),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

  auto entry = std::make_unique<WindowEntry>();
  entry->label = label_;
  entry->window = GTK_WINDOW(window);
  entry->webview = webview;
  g_signal_connect(webkit_web_view_get_inspector(webview), "closed",
                   G_CALLBACK(on_inspector_closed), &app);
  gtk::WindowEntry* entry_ptr = entry.get();
  app.windows.push_back(std::move(entry));

  g_signal_connect(webview, "load-changed", G_CALLBACK(on_load_changed), &app);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), &app);
  gtk::run_view_hooks(webview);
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  GtkWidget* top_bars = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  GtkWidget* bottom_bars = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_widget_set_no_show_all(top_bars, TRUE);
  gtk_widget_set_no_show_all(bottom_bars, TRUE);
  gtk_box_pack_start(GTK_BOX(column), top_bars, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(column), GTK_WIDGET(webview), TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(column), bottom_bars, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(window), column);
  entry_ptr->top_bars = GTK_BOX(top_bars);
  entry_ptr->bottom_bars = GTK_BOX(bottom_bars);
  if (app.downloads) app.downloads->watch(*entry_ptr);
  gtk::attach_window_defaults(app, *entry_ptr, address);
  if (maximized_) gtk_window_maximize(GTK_WINDOW(window));
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(webview, address.c_str());
  return {};
}

}  // namespace webshell
