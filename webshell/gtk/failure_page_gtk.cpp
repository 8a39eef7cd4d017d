// The window shell's own page when the top document fails to load: what failed in plain words,
// in the window title's language, and "Try again". It tries again by itself when the network
// comes back and after 5 s, 10 s, 30 s and then every 60 s, always at exactly the address that
// failed. A certificate the engine does not trust is never accepted here.
#include <array>
#include <cstdio>
#include <string>

#include "gtk/image_gtk.h"
#include "gtk/window_defaults_gtk.h"

namespace webshell::gtk {

// A failed load enters at on_load_failed, which sorts the error into a kind of page, has
// show_own_page fill the template and load it, and arms a timer if the network failed. The timer
// or a network change loads failed_uri again, and a new failure comes back the same way with a
// delay at least as long. The shell's page commits like an ordinary load, so own_page_pending, set
// before it is loaded, lets on_load_changed tell the two apart. The commit of another page resets
// the failure count. These steps share their state through WindowDefaults.
extern const std::string_view kOwnPageHtml;  // pages/own_page.html, embedded by the build

namespace {

constexpr std::array<guint, 4> kRetrySeconds = {5, 10, 30, 60};

// Works byte by byte, which leaves UTF-8 text whole: the bytes of a multi-byte character never
// equal one of these ASCII characters. Both kinds of quote are covered, so the result also fits
// inside a quoted attribute.
std::string escape_html(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// The search resumes behind the inserted value, so a value that contains the key is not replaced
// again and the loop ends. The key must not be empty, as it would match at every position.
void replace_all(std::string& text, std::string_view key, const std::string& value) {
  for (std::size_t at = text.find(key); at != std::string::npos;
       at = text.find(key, at + value.size()))
    text.replace(at, key.size(), value);
}

// One pass over the template, so that a value holding a field's name stays as it is.
template <std::size_t N>
std::string fill_template(std::string_view page,
                          const std::array<std::pair<std::string_view, std::string>, N>& fields) {
  std::string out;
  out.reserve(page.size() + 4096);
  std::size_t at = 0;
  while (at < page.size()) {
    bool matched = false;
    // Keys are tried in array order and the first match wins. An '@' that starts no key is copied
    // like any other character.
    if (page[at] == '@') {
      for (const auto& [key, value] : fields) {
        if (page.substr(at, key.size()) == key) {
          out += value;
          at += key.size();
          matched = true;
          break;
        }
      }
    }
    if (!matched) out += page[at++];
  }
  return out;
}

// The window's icon as an <img>, when the application gave one.
std::string emblem_html(const Config& config) {
  const auto icon = default_icon_pixbuf(config.default_icon_rgba);
  if (!icon) return {};
  gchar* png = nullptr;
  gsize size = 0;
  // When PNG encoding fails the result is empty, as it is without an icon, and the page simply
  // shows no emblem.
  if (!gdk_pixbuf_save_to_buffer(icon.get(), &png, &size, "png", nullptr, nullptr)) return {};
  const Owned<gchar, g_free> owned_png(png);
  const Owned<gchar, g_free> base64(g_base64_encode(reinterpret_cast<const guchar*>(png), size));
  return std::string("<img alt=\"\" src=\"data:image/png;base64,") + base64.get() + "\">";
}

struct Texts {
  const char* heading;
  const char* message;  // "%s": the host
  const char* note;
  const char* button;
};

// The "%s" in a message is filled by replace_all, not by printf, so a message needs no fixed
// number of them. load_failed leaves the switch and takes the general texts at the end.
Texts texts_for(OwnPage page, bool persian) {
  switch (page) {
    case OwnPage::network_failed:
      return persian ? Texts{"صفحه باز نشد",
                             "به %s وصل نشدیم. شاید اینترنت قطع است یا سرور فعلاً پاسخ نمی‌دهد.",
                             "هر وقت اتصال برگردد، خودش دوباره تلاش می‌کند.", "دوباره تلاش کن"}
                     : Texts{"The page did not open",
                             "Could not connect to %s. The internet may be down, or the server "
                             "is not answering right now.",
                             "It tries again by itself when the connection is back.",
                             "Try again"};
    case OwnPage::tls_failed:
      return persian ? Texts{"اتصال امن برقرار نشد",
                             "گواهی امنیتی %s معتبر نیست؛ برای حفظ امنیت شما صفحه باز نشد.",
                             "", "دوباره تلاش کن"}
                     : Texts{"No secure connection",
                             "The security certificate of %s is not valid, so the page was not "
                             "opened to keep you safe.",
                             "", "Try again"};
    case OwnPage::page_stopped:
      return persian ? Texts{"صفحه از کار افتاد",
                             "صفحهٔ %s در یک دقیقه دو بار از کار افتاد.", "",
                             "بارگذاری دوباره"}
                     : Texts{"The page stopped", "The page of %s stopped twice within a minute.",
                             "", "Reload"};
    case OwnPage::load_failed:
      break;
  }
  return persian ? Texts{"صفحه باز نشد", "صفحهٔ %s بارگیری نشد.", "", "دوباره تلاش کن"}
                 : Texts{"The page did not open", "The page at %s could not be loaded.", "",
                         "Try again"};
}

gboolean on_retry_timer(gpointer data) {
  auto& defaults = *static_cast<WindowDefaults*>(data);
  // Returning G_SOURCE_REMOVE destroys this source, so its id is cleared first; otherwise a later
  // stop_retrying would remove an id that no longer exists. If this load fails too, on_load_failed
  // arms the next timer.
  defaults.retry_source = 0;
  defaults.retrying = false;
  webkit_web_view_load_uri(defaults.webview, defaults.failed_uri.c_str());
  return G_SOURCE_REMOVE;
}

void on_network_changed(GNetworkMonitor*, gboolean available, gpointer data) {
  auto& defaults = *static_cast<WindowDefaults*>(data);
  // retrying is true only while a retry timer is waiting, so a network change does not reload a
  // working page or one that failed for another reason.
  if (!available || !defaults.retrying) return;
  // The waiting timer is dropped before loading, or it would fire later and start the same load a
  // second time.
  stop_retrying(defaults);
  webkit_web_view_load_uri(defaults.webview, defaults.failed_uri.c_str());
}

gboolean on_tls_errors(WebKitWebView*, gchar*, GTlsCertificate*, GTlsCertificateFlags,
                       gpointer data) {
  // The flag carries the cause over to on_load_failed, which reads it once and clears it.
  static_cast<WindowDefaults*>(data)->tls_failed = true;
  return FALSE;  // refused; load-failed follows
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri, GError* error,
                        gpointer data) {
  auto& defaults = *static_cast<WindowDefaults*>(data);
  try {
    // Cancelled and interrupted loads return before stop_retrying, so they leave a waiting retry
    // and the failure count alone.
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
        g_error_matches(error, WEBKIT_POLICY_ERROR,
                        WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)) {
      defaults.tls_failed = false;
      return FALSE;  // left on purpose (another load, a decision of ours): nothing to show
    }
    const bool tls = defaults.tls_failed || error->domain == G_TLS_ERROR;
    defaults.tls_failed = false;
    const bool policy = error->domain == WEBKIT_POLICY_ERROR;
    const std::string uri = failing_uri ? failing_uri : "";
    std::fprintf(stderr, "load failed: %.300s: %s\n", uri.c_str(), error->message);
    // A TLS cause wins over a policy error. Whatever is neither counts as a network failure, the
    // one kind that is retried by timer.
    const OwnPage page = tls ? OwnPage::tls_failed
                             : policy ? OwnPage::load_failed : OwnPage::network_failed;
    stop_retrying(defaults);
    show_own_page(defaults, page, uri, error->message);
    if (page == OwnPage::network_failed) {
      // The index is the number of earlier failures in a row, capped at the last entry: failures
      // 0, 1 and 2 give 5, 10 and 30 s, and 3 or more give 60 s.
      const guint delay = kRetrySeconds[std::min<std::size_t>(
          static_cast<std::size_t>(defaults.failures), kRetrySeconds.size() - 1)];
      ++defaults.failures;
      defaults.retrying = true;
      defaults.retry_source = g_timeout_add_seconds(delay, on_retry_timer, &defaults);
    }
    // TRUE tells WebKit that the failure is handled, so its built-in error page does not replace
    // this one.
    return TRUE;
  } catch (...) {  // nothing may escape into GLib
    return FALSE;
  }
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  auto& defaults = *static_cast<WindowDefaults*>(data);
  // The shell's own page leaves failures and the timer untouched; resetting them here would keep
  // each delay at the first 5 s and cancel the retry just armed.
  if (defaults.own_page_pending) {
    defaults.own_page_pending = false;
    defaults.on_own_page = true;
  } else {
    defaults.on_own_page = false;
    defaults.failures = 0;
    stop_retrying(defaults);
  }
  // Comes last, so that on_own_page already describes the page that has just committed.
  note_committed(defaults);
}

}  // namespace

void show_own_page(WindowDefaults& defaults, OwnPage page, const std::string& uri,
                   const std::string& detail) {
  // Built on the first call and kept for the whole process, so the icon is encoded once and later
  // windows reuse it.
  static const std::string emblem = emblem_html(defaults.app->config);
  const Texts texts = texts_for(page, defaults.persian);
  std::string host = host_of(uri);
  // An address without a host is named by its own first 200 bytes instead.
  if (host.empty()) host = uri.substr(0, 200);
  // The host reads left to right inside the right-to-left sentence.
  const std::string shown_host = "<bdi dir=\"ltr\">" + escape_html(host) + "</bdi>";
  // The text is escaped before the host goes in, since escaping afterwards would turn the bdi
  // element into visible text. The host was escaped on its own above, so the @MESSAGE@ field is
  // finished HTML and is not escaped again.
  std::string message = escape_html(texts.message);
  replace_all(message, "%s", shown_host);
  const std::array<std::pair<std::string_view, std::string>, 9> fields = {{
      {"@EMBLEM@", emblem},
      {"@LANG@", defaults.persian ? "fa" : "en"},
      {"@DIR@", defaults.persian ? "rtl" : "ltr"},
      {"@HEADING@", escape_html(texts.heading)},
      {"@NOTE@", escape_html(texts.note)},
      {"@BUTTON@", escape_html(texts.button)},
      {"@DETAIL@", escape_html(detail.substr(0, 500))},
      {"@MESSAGE@", message},
      {"@ADDRESS@", escape_html(uri)},
  }};
  const std::string html = fill_template(kOwnPageHtml, fields);
  defaults.failed_uri = uri;
  // Must be set before the load starts, as on_load_changed relies on it when this page commits.
  defaults.own_page_pending = true;
  // The failed address is passed as the content's address too, so the view goes on reporting that
  // address rather than one of the shell's.
  webkit_web_view_load_alternate_html(defaults.webview, html.c_str(), uri.c_str(), uri.c_str());
}

// May be called when nothing is waiting. It keeps failures and failed_uri, so a retry started
// right afterwards still knows its address and its place in the delays.
void stop_retrying(WindowDefaults& defaults) {
  if (defaults.retry_source) g_source_remove(defaults.retry_source);
  defaults.retry_source = 0;
  defaults.retrying = false;
}

// The load signals concern this view alone, while one network monitor serves all windows: a change
// reaches each attached window, and those not waiting for a retry ignore it.
void attach_own_pages(WindowDefaults& defaults) {
  connect_to_defaults(defaults.webview, "load-failed-with-tls-errors", G_CALLBACK(on_tls_errors),
                      defaults);
  connect_to_defaults(defaults.webview, "load-failed", G_CALLBACK(on_load_failed), defaults);
  connect_to_defaults(defaults.webview, "load-changed", G_CALLBACK(on_load_changed), defaults);
  // The monitor is the process's: the handler ends with the web view (connect_to_defaults).
  connect_to_defaults(g_network_monitor_get_default(), "network-changed",
                      G_CALLBACK(on_network_changed), defaults);
}

}  // namespace webshell::gtk
