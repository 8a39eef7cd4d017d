// Links, popups and the way back, as a desktop browser window handles them.
//
// - A script popup that a user's click or key started opens a small window of ours with a
//   related web view (same session, window.opener works); without a user gesture it is
//   blocked, and at most a few are open at once. The bridge answers no call from a popup.
// - A link opened in a new window, and a link to another site that the user clicks, go to the
//   user's browser (http and https only). Other schemes that the desktop handles (mailto:,
//   tel:, ...) go to the desktop's handler and the page stays; file:, data: links and unknown
//   schemes go nowhere.
// - A program is only started for a user gesture or a page the access table grants, and never
//   more than a few in a short time.
// - Alt+Left/Right and the mouse's back and forward buttons move in the history; while the top
//   document is of another site than the first address, the title names its host and a bar
//   leads back.
#include <libsoup/soup.h>

#include <array>
#include <cstdio>
#include <deque>
#include <string>

#include "gtk/referer_gtk.h"
#include "gtk/view_hooks_gtk.h"
#include "gtk/window_defaults_gtk.h"
#include "webshell/child_environment.h"

namespace webshell::gtk {

namespace {

constexpr int kMaxPopups = 3;
constexpr std::size_t kMaxLaunchedUri = std::size_t{32} * 1024;  // far above real links, far below ARG_MAX
constexpr int kLaunchBurst = 4;                     // programs started in any kLaunchWindow
constexpr gint64 kLaunchWindow = gint64{10} * G_USEC_PER_SEC;

int open_popups = 0;

// Schemes that a desktop handler takes, the page staying where it is.
constexpr std::array<std::string_view, 14> kDesktopSchemes = {
    "mailto", "tel",  "sms",  "callto", "sip",  "sips",   "xmpp",
    "geo",    "webcal", "magnet", "irc", "ircs", "news", "bitcoin"};

std::string scheme_of(const char* uri) {
  const Owned<gchar, g_free> scheme(uri ? g_uri_parse_scheme(uri) : nullptr);
  std::string text = scheme ? scheme.get() : "";
  for (char& c : text) c = static_cast<char>(g_ascii_tolower(c));
  return text;
}

bool is_web(const std::string& scheme) { return scheme == "http" || scheme == "https"; }

bool is_desktop_scheme(const std::string& scheme) {
  for (auto s : kDesktopSchemes)
    if (scheme == s) return true;
  return false;
}

// Whether a link was followed inside a frame of another origin than the top document's. The
// engine names no frame of a navigation; the Referer does: a frame's link carries the frame's
// document (or its origin), a top document's link the top document's own origin, or nothing
// under a no-referrer policy. Such a frame navigates itself, as in a browser, and its links
// to other sites never leave for the user's browser.
bool followed_in_foreign_frame(WebKitWebView* view, WebKitNavigationAction* action) {
  const std::string referer = referer_of(webkit_navigation_action_get_request(action));
  const char* current = webkit_web_view_get_uri(view);
  if (referer.empty() || !current) return false;
  const std::string from = origin_of(referer);
  return !from.empty() && from != origin_of(current);
}

// Same site: the same host, or hosts under the same registrable domain.
bool same_site(const std::string& a, const std::string& b) {
  const std::string host_a = host_of(a);
  const std::string host_b = host_of(b);
  if (host_a.empty() || host_b.empty()) return host_a == host_b;
  if (host_a == host_b) return true;
  const char* base_a = soup_tld_get_base_domain(host_a.c_str(), nullptr);
  const char* base_b = soup_tld_get_base_domain(host_b.c_str(), nullptr);
  return base_a && base_b && std::string_view(base_a) == base_b;
}

// Hands `uri` to xdg-open (the user's browser for http and https, the desktop's handler
// otherwise). `trusted`: a user gesture or a page the access table grants.
void launch(const std::string& uri, bool trusted) {
  static std::deque<gint64> recent;
  if (!trusted) {
    std::fprintf(stderr, "not opening %.200s: no user gesture\n", uri.c_str());
    return;
  }
  if (uri.size() > kMaxLaunchedUri) {
    std::fprintf(stderr, "not opening an address of %zu bytes\n", uri.size());
    return;
  }
  const gint64 now = g_get_monotonic_time();
  while (!recent.empty() && now - recent.front() > kLaunchWindow) recent.pop_front();
  if (static_cast<int>(recent.size()) >= kLaunchBurst) {
    std::fprintf(stderr, "not opening %.200s: too many in a short time\n", uri.c_str());
    return;
  }
  recent.push_back(now);
  std::vector<std::string> env = child_environment();
  std::vector<char*> envp;
  envp.reserve(env.size() + 1);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = "xdg-open";
  std::string arg = uri;  // g_spawn takes char*, not const char*
  std::array<char*, 3> argv = {program.data(), arg.data(), nullptr};
  GError* error = nullptr;
  if (!g_spawn_async(nullptr, argv.data(), envp.data(), G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                     nullptr, &error)) {
    const OwnedError owned(error);
    std::fprintf(stderr, "cannot open %.200s: %s\n", uri.c_str(), owned->message);
  }
}

bool gesture_or_granted(WindowDefaults* defaults, WebKitWebView* view,
                        WebKitNavigationAction* action) {
  if (webkit_navigation_action_is_user_gesture(action)) return true;
  const char* current = webkit_web_view_get_uri(view);
  return defaults && current && origin_granted(*defaults, current);
}

// Non-web schemes, wherever they are met: the desktop's handler or nowhere.
void hand_over(WindowDefaults* defaults, WebKitWebView* view, WebKitNavigationAction* action,
               const char* uri, const std::string& scheme) {
  if (is_desktop_scheme(scheme)) launch(uri, gesture_or_granted(defaults, view, action));
}

gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  try {
    WindowDefaults* defaults = defaults_of(view);  // nullptr in a popup
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(navigation);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string scheme = scheme_of(uri);
    const WebKitNavigationType kind = webkit_navigation_action_get_navigation_type(action);
    const bool gesture = webkit_navigation_action_is_user_gesture(action);

    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      // target=_blank and the like: the user's browser, never a window of ours.
      if (is_web(scheme))
        launch(uri, gesture_or_granted(defaults, view, action));
      else
        hand_over(defaults, view, action, uri, scheme);
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    if (is_web(scheme)) {
      if (!defaults || kind != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED || !gesture) return FALSE;
      // A middle or Ctrl click asks for a new window: the browser, as for target=_blank.
      const bool new_window = webkit_navigation_action_get_mouse_button(action) == 2 ||
                              (webkit_navigation_action_get_modifiers(action) & GDK_CONTROL_MASK);
      const char* current = webkit_web_view_get_uri(view);
      if (!new_window && current && same_site(current, uri)) return FALSE;
      if (!new_window && followed_in_foreign_frame(view, action)) return FALSE;
      launch(uri, true);
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    // The engine's own documents (blank and blob frames, the packaged pages, the alternate
    // pages of ours) load as they are; a data: frame too, but not a data: link the user
    // follows or a form sends to.
    if (scheme == "about" || scheme == "blob" || scheme == kAssetScheme) return FALSE;
    if (scheme == "data" && kind == WEBKIT_NAVIGATION_TYPE_OTHER) return FALSE;
    hand_over(defaults, view, action, uri, scheme);
    webkit_policy_decision_ignore(decision);
    return TRUE;
  } catch (...) {  // nothing may escape into GLib
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
}

// -- popups ------------------------------------------------------------------------------

void on_popup_destroy(GtkWidget*, gpointer) { --open_popups; }

void on_popup_ready(WebKitWebView* popup, gpointer window) {
  WebKitWindowProperties* properties = webkit_web_view_get_window_properties(popup);
  GdkRectangle geometry{};
  webkit_window_properties_get_geometry(properties, &geometry);
  if (geometry.width > 100 && geometry.height > 100)
    gtk_window_resize(GTK_WINDOW(window), std::min(geometry.width, 4000),
                      std::min(geometry.height, 4000));
  gtk_widget_show_all(GTK_WIDGET(window));
}

void on_popup_close(WebKitWebView*, gpointer window) { gtk_widget_destroy(GTK_WIDGET(window)); }

void on_popup_title(WebKitWebView* popup, GParamSpec*, gpointer window) {
  const char* title = webkit_web_view_get_title(popup);
  gtk_window_set_title(GTK_WINDOW(window), title ? title : "");
}

GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer);

void connect_view(WebKitWebView* view) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
}

GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer) {
  if (!webkit_navigation_action_is_user_gesture(action)) {
    std::fprintf(stderr, "popup blocked: no user gesture\n");
    return nullptr;
  }
  if (open_popups >= kMaxPopups) {
    std::fprintf(stderr, "popup blocked: %d are open\n", open_popups);
    return nullptr;
  }
  // The engine gives a popup its opener's user scripts whatever content manager it is built
  // with; the bridge answers none of its calls all the same, as the popup is no window of the
  // application (it has no label).
  auto* popup = WEBKIT_WEB_VIEW(webkit_web_view_new_with_related_view(view));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  if (GTK_IS_WINDOW(top)) gtk_window_set_transient_for(GTK_WINDOW(window), GTK_WINDOW(top));
  gtk_window_set_destroy_with_parent(GTK_WINDOW(window), TRUE);
  gtk_window_set_default_size(GTK_WINDOW(window), 520, 640);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(popup));
  ++open_popups;
  g_signal_connect(window, "destroy", G_CALLBACK(on_popup_destroy), nullptr);
  g_signal_connect(popup, "ready-to-show", G_CALLBACK(on_popup_ready), window);
  g_signal_connect(popup, "close", G_CALLBACK(on_popup_close), window);
  g_signal_connect(popup, "notify::title", G_CALLBACK(on_popup_title), window);
  connect_view(popup);
  run_view_hooks(popup);
  return GTK_WIDGET(popup);
}

// -- the context menu: "Open Link in New Window" opens the user's browser -----------------

void on_open_in_browser(GSimpleAction*, GVariant* parameter, gpointer) {
  const char* uri = g_variant_get_string(parameter, nullptr);
  if (is_web(scheme_of(uri))) launch(uri, true);
}

gboolean on_context_menu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent*,
                         WebKitHitTestResult* hit, gpointer) {
  if (!webkit_hit_test_result_context_is_link(hit)) return FALSE;
  const char* uri = webkit_hit_test_result_get_link_uri(hit);
  GList* items = webkit_context_menu_get_items(menu);
  guint position = 0;
  for (GList* l = items; l; l = l->next, ++position) {
    auto* item = static_cast<WebKitContextMenuItem*>(l->data);
    if (webkit_context_menu_item_get_stock_action(item) !=
        WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW)
      continue;
    webkit_context_menu_remove(menu, item);
    if (uri && is_web(scheme_of(uri))) {
      const auto open = adopt(g_simple_action_new("open-in-browser", G_VARIANT_TYPE_STRING));
      g_signal_connect(open.get(), "activate", G_CALLBACK(on_open_in_browser), nullptr);
      const WindowDefaults* defaults = defaults_of(view);
      const gchar* text =
          defaults && defaults->persian ? "باز کردن در مرورگر" : "Open Link in Browser";
      webkit_context_menu_insert(menu,
                                 webkit_context_menu_item_new_from_gaction(
                                     G_ACTION(open.get()), text, g_variant_new_string(uri)),
                                 static_cast<gint>(position));
    }
    break;
  }
  return FALSE;
}

// -- the way back ------------------------------------------------------------------------

void back_to_start(WindowDefaults& defaults) {
  WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(defaults.webview);
  // Nearest first; the list is ours, its items the engine's.
  const Owned<GList, g_list_free> back(webkit_back_forward_list_get_back_list(list));
  WebKitBackForwardListItem* target = nullptr;
  for (GList* l = back.get(); l; l = l->next) {
    auto* item = static_cast<WebKitBackForwardListItem*>(l->data);
    if (origin_of(webkit_back_forward_list_item_get_uri(item)) == defaults.start_origin) {
      target = item;
      break;
    }
  }
  if (target)
    webkit_web_view_go_to_back_forward_list_item(defaults.webview, target);
  else
    webkit_web_view_load_uri(defaults.webview, defaults.start_address.c_str());
}

void on_back_clicked(GtkButton*, gpointer data) {
  back_to_start(*static_cast<WindowDefaults*>(data));
}

void make_back_bar(WindowDefaults& defaults) {
  GtkWidget* bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_widget_set_name(bar, "back-bar");
  gtk_container_set_border_width(GTK_CONTAINER(bar), 4);
  GtkWidget* button = gtk_button_new_with_label(defaults.persian ? "بازگشت به پنل"
                                                                 : "Back to the panel");
  GtkWidget* label = gtk_label_new("");
  gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
  gtk_box_pack_start(GTK_BOX(bar), button, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(bar), label, FALSE, FALSE, 0);
  if (defaults.persian) gtk_widget_set_direction(bar, GTK_TEXT_DIR_RTL);
  connect_to_defaults(button, "clicked", G_CALLBACK(on_back_clicked), defaults);
  gtk_box_pack_start(defaults.top_bars, bar, FALSE, FALSE, 0);
  defaults.back_bar = bar;
  defaults.back_label = GTK_LABEL(label);
}

gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  if (event->type != GDK_BUTTON_PRESS) return FALSE;
  auto& defaults = *static_cast<WindowDefaults*>(data);
  if (event->button == 8) {
    go_back(defaults);
    return TRUE;
  }
  if (event->button == 9) {
    go_forward(defaults);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

void go_back(WindowDefaults& defaults) {
  if (webkit_web_view_can_go_back(defaults.webview)) webkit_web_view_go_back(defaults.webview);
}

void go_forward(WindowDefaults& defaults) {
  if (webkit_web_view_can_go_forward(defaults.webview))
    webkit_web_view_go_forward(defaults.webview);
}

void note_committed(WindowDefaults& defaults) {
  const char* uri = webkit_web_view_get_uri(defaults.webview);
  // Foreign: another site than the first address's (its host or a host under the same
  // registrable domain is still the same service).
  const bool foreign = uri && !origin_of(uri).empty() && !same_site(uri, defaults.start_address);
  if (!foreign && !defaults.foreign) return;
  if (!defaults.foreign) {
    const char* title = gtk_window_get_title(defaults.window);
    defaults.plain_title = title ? title : "";
  }
  defaults.foreign = foreign;
  if (!foreign) {
    gtk_window_set_title(defaults.window, defaults.plain_title.c_str());
    gtk_widget_hide(defaults.back_bar);
    refresh_top_bars(defaults);
    return;
  }
  const std::string host = host_of(uri);
  const std::string title = defaults.plain_title + " — " + host;
  gtk_window_set_title(defaults.window, title.c_str());
  if (!defaults.back_bar) make_back_bar(defaults);
  const std::string where = (defaults.persian ? "اکنون در " : "Now on ") + host;
  gtk_label_set_text(defaults.back_label, where.c_str());
  gtk_widget_show_all(defaults.back_bar);
  refresh_top_bars(defaults);
}

void attach_navigation(WindowDefaults& defaults) {
  connect_view(defaults.webview);
  g_signal_connect(defaults.webview, "context-menu", G_CALLBACK(on_context_menu), nullptr);
  connect_to_defaults(defaults.webview, "button-press-event", G_CALLBACK(on_button_press),
                      defaults);
}

}  // namespace webshell::gtk
