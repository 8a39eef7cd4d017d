// What a window does by default, as a desktop browser window would: links and popups, the way
// back, a page of its own when a load fails or the web process ends, the browser keys, find,
// zoom, print and the engine's permission requests. One WindowDefaults per main window, owned
// by its web view (freed with it). UI thread only.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

#include "gtk/application_gtk.h"
#include "gtk/owned_gtk.h"

namespace webshell::gtk {

struct WindowDefaults {
  Application::Impl* app = nullptr;
  std::string label;
  GtkWindow* window = nullptr;
  WebKitWebView* webview = nullptr;
  GtkBox* top_bars = nullptr;

  std::string start_address;  // the window's first address
  std::string start_origin;
  bool persian = false;       // texts in Persian, right to left (the title is in Arabic script)

  // The way back from another origin.
  std::string plain_title;    // the title without the foreign host
  bool foreign = false;
  GtkWidget* back_bar = nullptr;
  GtkLabel* back_label = nullptr;

  // The window shell's own pages (load failure, web process gone).
  std::string failed_uri;
  int failures = 0;           // consecutive failed loads, for the backoff
  bool retrying = false;      // failed_uri waits for a retry
  guint retry_source = 0;
  bool own_page_pending = false;  // the next commit is our page, not the site's
  bool on_own_page = false;
  gint64 last_termination = 0;    // monotonic µs of the last web process end, 0: none
  bool tls_failed = false;        // the failing load met a certificate it does not trust

  // Find bar.
  GtkWidget* find_bar = nullptr;
  GtkEntry* find_entry = nullptr;
  GtkLabel* find_count = nullptr;
};

// Connects a handler whose data is `defaults` to a signal of the window or of one of its
// widgets, for as long as the web view (which frees the defaults) lives.
inline gulong connect_to_defaults(gpointer instance, const char* signal, GCallback callback,
                                  WindowDefaults& defaults, bool after = false) {
  return connect_while_alive(instance, signal, callback, &defaults, defaults.webview, after);
}

// Sets the defaults up for a new main window whose first address is `address`.
void attach_window_defaults(Application::Impl& app, WindowEntry& entry,
                            const std::string& address);

// The defaults of a main window's web view; nullptr for other views (popups).
WindowDefaults* defaults_of(WebKitWebView* webview);

// Shows top_bars when one of its bars is visible, hides it otherwise.
void refresh_top_bars(WindowDefaults& defaults);

// "scheme://host[:port]" of an absolute address; empty when it has no host.
std::string origin_of(std::string_view uri);
std::string host_of(std::string_view uri);

// True when the access table grants this window any command for callers of `uri`'s origin.
bool origin_granted(const WindowDefaults& defaults, std::string_view uri);

// True when `text` holds letters of the Arabic script (Persian, Arabic, Urdu).
bool in_arabic_script(std::string_view text);

// Parts that live in their own files; each connects its signals to the window.
void attach_navigation(WindowDefaults& defaults);
void attach_own_pages(WindowDefaults& defaults);
void attach_browser_keys(WindowDefaults& defaults);
void attach_permission_requests(WindowDefaults& defaults);

// Used across the parts.
void note_committed(WindowDefaults& defaults);       // navigation: the bar and the title
void show_find_bar(WindowDefaults& defaults);
void hide_find_bar(WindowDefaults& defaults);
void go_back(WindowDefaults& defaults);
void go_forward(WindowDefaults& defaults);
void stop_retrying(WindowDefaults& defaults);

// The window shell's own pages, shown in place of `uri` (which "Try again"/"Reload" loads).
enum class OwnPage { load_failed, network_failed, tls_failed, page_stopped };
void show_own_page(WindowDefaults& defaults, OwnPage page, const std::string& uri,
                   const std::string& detail);
void attach_process_recovery(WindowDefaults& defaults);

// Spelling for every view of the context: the user's languages, Persian and English.
void enable_spelling(WebKitWebContext* context);

}  // namespace webshell::gtk
