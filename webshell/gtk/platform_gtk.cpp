// Window and monitor state read from GTK and GDK. GDK works in logical pixels; the modules
// speak physical pixels, so every position and size is multiplied by the scale factor.
#include "gtk/platform_gtk.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>

#include "gtk/application_gtk.h"
#include "gtk/native_ui_gtk.h"
#include "gtk/owned_gtk.h"

namespace webshell::gtk {

namespace {

using webshell::Extent;
using webshell::Monitor;
using webshell::Point;

// Each monitor is converted with its own scale factor: at scale 2, a logical 1920x1080 monitor at
// x = 1920 is reported as 3840x2160 at x = 3840.
Monitor monitor_state(GdkMonitor* monitor) {
  Monitor m;
  const char* model = gdk_monitor_get_model(monitor);
  const char* maker = gdk_monitor_get_manufacturer(monitor);
  // Either string may be null, so the name falls back from the model to the manufacturer and then
  // to empty.
  m.name = model ? model : (maker ? maker : "");
  const double scale = gdk_monitor_get_scale_factor(monitor);
  m.scale_factor = scale;
  GdkRectangle geometry, work;
  gdk_monitor_get_geometry(monitor, &geometry);
  gdk_monitor_get_workarea(monitor, &work);
  m.position = {geometry.x * scale, geometry.y * scale};
  m.size = {geometry.width * scale, geometry.height * scale};
  m.work_area_position = {work.x * scale, work.y * scale};
  m.work_area_size = {work.width * scale, work.height * scale};
  return m;
}

// Gives "dark" when the application prefers it or the theme name says so, otherwise "light";
// without default settings there is no answer at all.
std::optional<std::string> theme_name() {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return std::nullopt;
  gboolean prefer_dark = FALSE;
  gchar* theme = nullptr;
  // g_object_get hands out a new copy of the theme name, so the handle below has to free it.
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name",
               &theme, nullptr);
  const Owned<gchar, g_free> name{theme};
  // The name test is a case-sensitive substring search: "Adwaita-dark" and "Adwaita:dark" both
  // count as dark, plain "Adwaita" does not. A null name leaves the decision to prefer_dark alone.
  const bool dark = prefer_dark || (name && std::strstr(name.get(), "-dark") != nullptr) ||
                    (name && std::strstr(name.get(), ":dark") != nullptr);
  return dark ? "dark" : "light";
}

// Builds a snapshot of one window. What comes from GTK is filled in for every window; positions,
// the frame, the GDK state flags and the current monitor need a GdkWindow and otherwise keep the
// values WindowState starts with.
webshell::WindowState window_state(const WindowEntry& entry) {
  webshell::WindowState s;
  GtkWindow* window = entry.window;
  GtkWidget* widget = GTK_WIDGET(window);
  s.label = entry.label;
  const char* title = gtk_window_get_title(window);
  s.title = title ? title : "";
  const double scale = gtk_widget_get_scale_factor(widget);
  s.scale_factor = scale;

  int width = 0, height = 0;
  gtk_window_get_size(window, &width, &height);  // the content area
  s.inner_size = {width * scale, height * scale};
  // Stands in until the frame is known, so a window without a GdkWindow reports equal inner and
  // outer sizes.
  s.outer_size = s.inner_size;
  GdkWindow* gdk = gtk_widget_get_window(widget);
  // A widget has a GdkWindow only once it is realized.
  if (gdk) {
    int x = 0, y = 0;
    gdk_window_get_origin(gdk, &x, &y);
    s.inner_position = {x * scale, y * scale};
    GdkRectangle frame;
    // The frame includes the decorations the window manager adds, which is why it gives the outer
    // rectangle.
    gdk_window_get_frame_extents(gdk, &frame);
    s.outer_position = {frame.x * scale, frame.y * scale};
    s.outer_size = {frame.width * scale, frame.height * scale};
    const GdkWindowState state = gdk_window_get_state(gdk);
    s.fullscreen = state & GDK_WINDOW_STATE_FULLSCREEN;
    s.minimized = state & GDK_WINDOW_STATE_ICONIFIED;
    s.always_on_top = state & GDK_WINDOW_STATE_ABOVE;
    GdkDisplay* display = gdk_window_get_display(gdk);
    if (GdkMonitor* monitor = gdk_display_get_monitor_at_window(display, gdk))
      s.current_monitor = monitor_state(monitor);
  }
  s.maximized = gtk_window_is_maximized(window);
  s.focused = gtk_window_is_active(window);
  s.decorated = gtk_window_get_decorated(window);
  s.resizable = gtk_window_get_resizable(window);
  s.closable = gtk_window_get_deletable(window);
  // GTK 3 has no separate maximizable property, so this follows resizable.
  s.maximizable = s.resizable;
  s.visible = gtk_widget_get_visible(widget);
  s.enabled = gtk_widget_get_sensitive(widget);
  s.theme = theme_name();
  return s;
}

// Null when no display is open; the callers test for it before using it.
GdkDisplay* display() { return gdk_display_get_default(); }

}  // namespace

// Asks windows_ for the list on every call, so the result reflects the windows of that moment. An
// unknown label gives null, which the callers turn into false or a null window.
WindowEntry* PlatformGtk::find(std::string_view label) const {
  for (WindowEntry* entry : windows_())
    if (entry->label == label) return entry;
  return nullptr;
}

std::vector<webshell::WindowState> PlatformGtk::windows() const {
  std::vector<webshell::WindowState> states;
  for (WindowEntry* entry : windows_()) states.push_back(window_state(*entry));
  return states;
}

// Each window holds one web view, so the view and its window share a label. The position is the
// widget's allocation within the window, not a place on the screen.
std::vector<webshell::WebviewState> PlatformGtk::webviews() const {
  std::vector<webshell::WebviewState> states;
  for (WindowEntry* entry : windows_()) {
    webshell::WebviewState s;
    s.label = entry->label;
    s.window_label = entry->label;
    GtkWidget* view = GTK_WIDGET(entry->webview);
    const double scale = gtk_widget_get_scale_factor(view);
    GtkAllocation allocation;
    gtk_widget_get_allocation(view, &allocation);
    s.position = {allocation.x * scale, allocation.y * scale};
    s.size = {allocation.width * scale, allocation.height * scale};
    states.push_back(std::move(s));
  }
  return states;
}

std::vector<webshell::Monitor> PlatformGtk::monitors() const {
  std::vector<webshell::Monitor> list;
  GdkDisplay* d = display();
  if (!d) return list;
  const int count = gdk_display_get_n_monitors(d);
  // A monitor may be null at a given index, so the list can be shorter than count.
  for (int i = 0; i < count; ++i)
    if (GdkMonitor* monitor = gdk_display_get_monitor(d, i)) list.push_back(monitor_state(monitor));
  return list;
}

std::optional<webshell::Monitor> PlatformGtk::primary_monitor() const {
  GdkDisplay* d = display();
  if (!d) return std::nullopt;
  GdkMonitor* monitor = gdk_display_get_primary_monitor(d);
  // X servers without a RandR primary (Xvfb) have none: the first monitor stands in.
  if (!monitor && gdk_display_get_n_monitors(d) > 0) monitor = gdk_display_get_monitor(d, 0);
  if (!monitor) return std::nullopt;
  return monitor_state(monitor);
}

// Has no value without a display, a seat or a pointer device. Otherwise the logical position is
// scaled by the monitor under it: (500, 300) at scale 2 becomes (1000, 600).
std::optional<webshell::Point> PlatformGtk::cursor_position() const {
  GdkDisplay* d = display();
  if (!d) return std::nullopt;
  GdkSeat* seat = gdk_display_get_default_seat(d);
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return std::nullopt;
  GdkScreen* screen = nullptr;
  int x = 0, y = 0;
  gdk_device_get_position(pointer, &screen, &x, &y);
  // Used when no monitor is found at the point, leaving the coordinates unscaled.
  double scale = 1;
  if (GdkMonitor* monitor = gdk_display_get_monitor_at_point(d, x, y))
    scale = gdk_monitor_get_scale_factor(monitor);
  return webshell::Point{x * scale, y * scale};
}

// Picks the direction from the window's present state. True means the label was found; the window
// manager carries out the change later and may ignore it.
bool PlatformGtk::toggle_maximize(std::string_view window_label) {
  WindowEntry* entry = find(window_label);
  if (!entry) return false;
  if (gtk_window_is_maximized(entry->window))
    gtk_window_unmaximize(entry->window);
  else
    gtk_window_maximize(entry->window);
  return true;
}

bool PlatformGtk::toggle_devtools(std::string_view webview_label) {
  WindowEntry* entry = find(webview_label);
  if (!entry) return false;
  WebKitSettings* settings = webkit_web_view_get_settings(entry->webview);
  // The inspector is available only with developer extras enabled, so this comes before it is
  // shown.
  webkit_settings_set_enable_developer_extras(settings, TRUE);
  WebKitWebInspector* inspector = webkit_web_view_get_inspector(entry->webview);
  if (entry->devtools_open)
    webkit_web_inspector_close(inspector);
  else
    webkit_web_inspector_show(inspector);
  // The flag lives in the entry, so the next call for this window takes the other branch.
  entry->devtools_open = !entry->devtools_open;
  return true;
}

// The length is passed explicitly, so the script's end does not depend on a terminator. True means
// the view was found, not that the script ran without an error.
bool PlatformGtk::run_script(std::string_view webview_label, std::string script) {
  WindowEntry* entry = find(webview_label);
  if (!entry) return false;
  // Scripts run in the order given; nobody waits for their result.
  webkit_web_view_evaluate_javascript(entry->webview, script.data(),
                                      static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
  return true;
}

// Three outcomes: no value when the text cannot travel this way, false when no window has the
// label, true when the call was handed to the engine. The text is checked first, so invalid text
// for an unknown label gives no value rather than false.
std::optional<bool> PlatformGtk::deliver_event(std::string_view webview_label,
                                               std::uint64_t handler_id, std::string_view event,
                                               std::string_view payload_json) {
  // GVariant strings must be valid UTF-8; anything else takes the script path, which replaces
  // what is not.
  if (!g_utf8_validate_len(event.data(), event.size(), nullptr) ||
      !g_utf8_validate_len(payload_json.data(), payload_json.size(), nullptr) ||
      event.find('\0') != std::string_view::npos ||
      payload_json.find('\0') != std::string_view::npos)
    return std::nullopt;
  WindowEntry* entry = find(webview_label);
  if (!entry) return false;
  // One function body for every event, the values passed as arguments: the engine compiles it
  // once and keeps nothing per event. A script text made for each event (its values written
  // into it) is compiled and kept by the engine's code cache, event after event.
  static constexpr std::string_view kBody =
      "const s = window.__WEBSHELL__; if (s && s.__deliver) s.__deliver(h, e, p);";
  // A string_view need not end in NUL, while g_variant_new_string reads up to one, hence these
  // copies. It is also why embedded NULs are turned away above: "ab\0cd" would arrive as "ab".
  const std::string event_text(event);
  const std::string payload_text(payload_json);
  GVariantBuilder arguments;
  // The keys h, e and p become the names of the function's arguments, so they must match those
  // used in kBody.
  g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
  // A double carries handler ids exactly up to 2^53, far beyond what a page ever counts to.
  g_variant_builder_add(&arguments, "{sv}", "h",
                        g_variant_new_double(static_cast<double>(handler_id)));
  g_variant_builder_add(&arguments, "{sv}", "e", g_variant_new_string(event_text.c_str()));
  g_variant_builder_add(&arguments, "{sv}", "p", g_variant_new_string(payload_text.c_str()));
  // The null world name runs the body in the page's own script world, where window.__WEBSHELL__ is
  // looked up; a page without it ignores the event. The payload arrives as JSON text in a string,
  // and with no callback nothing reports a failure.
  webkit_web_view_call_async_javascript_function(
      entry->webview, kBody.data(), static_cast<gssize>(kBody.size()),
      g_variant_builder_end(&arguments), nullptr, nullptr, nullptr, nullptr, nullptr);
  return true;
}

webshell::NativeUi PlatformGtk::native_ui() {
  // The lambda captures this, so the platform must outlive any use of it. Labels are resolved when
  // it is called, and one that matches no window then gives null.
  return native_ui_gtk([this](std::string_view label) -> GtkWindow* {
    WindowEntry* entry = find(label);
    return entry ? entry->window : nullptr;
  });
}

}  // namespace webshell::gtk
