// The keys a browser window answers: F5 and Ctrl+R reload, Ctrl+Shift+R (and Shift/Ctrl+F5)
// reload past the cache, Ctrl +/-/0 and Ctrl+wheel zoom, Ctrl+F find, Ctrl+P print. A key goes
// to the page first: the window only sees the keys the page left alone (the web view passes
// those on to the window once the page has declined them), so a key the page handles itself
// stays the page's. Alt+Left and Alt+Right (back and forward) are the exception: the engine
// takes an arrow key that the page leaves alone as a scroll, with or without Alt, so the
// window answers them before the page.
#include <algorithm>
#include <array>
#include <cmath>

#include "gtk/window_defaults_gtk.h"

namespace webshell::gtk {

namespace {

constexpr std::array<double, 13> kZoomSteps = {0.3, 0.5,  0.67, 0.8, 0.9, 1.0, 1.1,
                                                1.25, 1.5, 1.75, 2.0, 2.5, 3.0};

// The next step up (direction > 0) or down (< 0) from `now`, or 1 (direction 0).
double zoom_step(double now, int direction) {
  if (direction == 0) return 1.0;
  if (direction > 0) {
    const auto up = std::find_if(kZoomSteps.begin(), kZoomSteps.end(),
                                 [now](double step) { return step > now + 1e-3; });
    return up == kZoomSteps.end() ? kZoomSteps.back() : *up;
  }
  const auto down = std::find_if(kZoomSteps.rbegin(), kZoomSteps.rend(),
                                 [now](double step) { return step < now - 1e-3; });
  return down == kZoomSteps.rend() ? kZoomSteps.front() : *down;
}

void zoom(WebKitWebView* view, int direction) {
  webkit_web_view_set_zoom_level(view, zoom_step(webkit_web_view_get_zoom_level(view), direction));
}

void print(WindowDefaults& defaults) {
  const auto operation = adopt(webkit_print_operation_new(defaults.webview));
  webkit_print_operation_run_dialog(operation.get(), defaults.window);
}

// Back and forward, before the page sees the key.
gboolean on_history_key(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto& defaults = *static_cast<WindowDefaults*>(data);
  const guint mods = event->state & gtk_accelerator_get_default_mod_mask();
  const guint key = event->keyval;
  const bool alt_only = mods == GDK_MOD1_MASK;
  if ((alt_only && (key == GDK_KEY_Left || key == GDK_KEY_KP_Left)) || key == GDK_KEY_Back) {
    go_back(defaults);
    return TRUE;
  }
  if ((alt_only && (key == GDK_KEY_Right || key == GDK_KEY_KP_Right)) ||
      key == GDK_KEY_Forward) {
    go_forward(defaults);
    return TRUE;
  }
  return FALSE;
}

gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto& defaults = *static_cast<WindowDefaults*>(data);
  const guint mods = event->state & gtk_accelerator_get_default_mod_mask();
  const guint key = gdk_keyval_to_lower(event->keyval);
  const bool ctrl = mods & GDK_CONTROL_MASK;
  const bool shift = mods & GDK_SHIFT_MASK;
  const bool alt = mods & GDK_MOD1_MASK;
  WebKitWebView* view = defaults.webview;

  if ((key == GDK_KEY_F5 && !mods) || (ctrl && !shift && !alt && key == GDK_KEY_r)) {
    webkit_web_view_reload(view);
    return TRUE;
  }
  if ((key == GDK_KEY_F5 && (mods == GDK_SHIFT_MASK || mods == GDK_CONTROL_MASK)) ||
      (ctrl && shift && !alt && key == GDK_KEY_r)) {
    webkit_web_view_reload_bypass_cache(view);
    return TRUE;
  }
  if (key == GDK_KEY_Escape && !mods && defaults.find_bar &&
      gtk_widget_get_visible(defaults.find_bar)) {
    hide_find_bar(defaults);
    return TRUE;
  }
  if (!ctrl || alt) return FALSE;
  switch (key) {
    case GDK_KEY_plus:
    case GDK_KEY_equal:
    case GDK_KEY_KP_Add:
      zoom(view, +1);
      return TRUE;
    case GDK_KEY_minus:
    case GDK_KEY_underscore:
    case GDK_KEY_KP_Subtract:
      zoom(view, -1);
      return TRUE;
    case GDK_KEY_0:
    case GDK_KEY_KP_0:
      if (shift) return FALSE;
      zoom(view, 0);
      return TRUE;
    case GDK_KEY_f:
      if (shift) return FALSE;
      show_find_bar(defaults);
      return TRUE;
    case GDK_KEY_p:
      if (shift) return FALSE;
      print(defaults);
      return TRUE;
    default:
      return FALSE;
  }
}

// Ctrl+wheel zooms in steps; a smooth wheel adds up until a step's worth.
gboolean on_scroll(GtkWidget*, GdkEventScroll* event, gpointer data) {
  static double pending = 0;
  if (!(event->state & GDK_CONTROL_MASK)) return FALSE;
  auto& defaults = *static_cast<WindowDefaults*>(data);
  int direction = 0;
  if (event->direction == GDK_SCROLL_UP) direction = +1;
  if (event->direction == GDK_SCROLL_DOWN) direction = -1;
  if (event->direction == GDK_SCROLL_SMOOTH) {
    pending += event->delta_y;
    if (std::abs(pending) >= 1.0) {
      direction = pending < 0 ? +1 : -1;
      pending = 0;
    }
  }
  if (direction) zoom(defaults.webview, direction);
  return TRUE;
}

}  // namespace

void attach_browser_keys(WindowDefaults& defaults) {
  connect_to_defaults(defaults.window, "key-press-event", G_CALLBACK(on_history_key), defaults);
  connect_to_defaults(defaults.window, "key-press-event", G_CALLBACK(on_key_press), defaults, true);
  connect_to_defaults(defaults.webview, "scroll-event", G_CALLBACK(on_scroll), defaults);
}

}  // namespace webshell::gtk
