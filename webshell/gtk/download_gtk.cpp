// Downloads through the web engine.
//
// The engine starts a download from a navigation's response (an attachment or a type it does
// not show), from a navigation that asks for one (`<a download>`), or from the context menu's
// "Download Linked File". Only the first kind reaches decide-policy as a response, and only
// navigations carry the engine's user-gesture flag, so each web view's recent navigations are
// noted and every download is judged when it starts, before it has a destination: a refused
// download is cancelled while nothing is written. The engine gives no frame of a navigation
// and no sandbox flags; a frame's download without a click is refused whatever its origin
// (the engine itself refuses downloads of sandboxed frames without allow-downloads), and a
// download without a click counts as the top document's only when the response is the main
// frame's, when the navigation's Referer is the top document's own address, or when it is a
// blob of the top document's origin. The user's input in the view starts the count of
// automatic downloads afresh.
#include "gtk/download_gtk.h"

#include <libsoup/soup.h>

#include <algorithm>
#include <deque>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "gtk/application_gtk.h"
#include "gtk/download_files_gtk.h"
#include "gtk/owned_gtk.h"
#include "gtk/referer_gtk.h"
#include "webshell/assets.h"
#include "webshell/child_environment.h"
#include "webshell/config.h"
#include "webshell/url/url.h"

namespace webshell::gtk {

namespace {

// Downloads that a trusted top document may start without a click before one is needed.
constexpr int kMaxAutomatic = 3;
// How long a noted navigation or context menu counts for the download it starts.
constexpr gint64 kNoteLife = gint64{30} * G_USEC_PER_SEC;
constexpr std::size_t kMaxNotes = 32;

struct Note {
  std::string uri;
  bool gesture = false;
  std::string referer;
  gint64 at = 0;
};

struct Page {
  std::string label;
  GtkWindow* window = nullptr;
  GtkBox* bars = nullptr;             // the window's bottom bars, where downloads show
  std::string top_uri;                // the committed top document
  std::deque<Note> notes;             // recent navigations, newest last
  std::vector<std::string> approved;  // responses already judged and sent to download
  std::string menu_link;              // the link under the last context menu
  gint64 menu_at = 0;
  int automatic = 0;
};

std::string origin_of(std::string_view uri) {
  if (uri.starts_with(kAssetOrigin) &&
      (uri.size() == kAssetOrigin.size() || uri[kAssetOrigin.size()] == '/'))
    return std::string(kAssetOrigin);
  auto parsed = url::parse(uri);
  return parsed ? parsed->origin() : "null";
}

std::string request_uri(WebKitURIRequest* request) {
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  return uri ? uri : "";
}

std::string human_size(guint64 bytes) { return Owned<char, g_free>(g_format_size(bytes)).get(); }

}  // namespace

struct Item {
  Owned<WebKitDownload> download;  // referenced until finished
  GApplication* app = nullptr;
  WebKitWebView* view = nullptr;  // null once the view is gone
  std::optional<downloads::Staging> staging;
  std::string shown_name;
  std::string final_path;
  std::string error;
  bool refused = false;
  bool failed = false;
  bool done = false;
  gint64 last_shown = 0;
  // The row in the bar; null once the window is gone or the row is closed.
  GtkWidget* row = nullptr;
  GtkLabel* text = nullptr;
  GtkProgressBar* progress = nullptr;
  GtkWidget* cancel = nullptr;
  GtkWidget* open = nullptr;
  GtkWidget* show = nullptr;
};

struct Downloads::State {
  GtkApplication* app = nullptr;
  const Config* config = nullptr;
  WebKitWebContext* context = nullptr;
  gulong started_handler = 0;
  std::map<WebKitWebView*, Page> pages;
  std::vector<std::unique_ptr<Item>> items;

  Page* page(WebKitWebView* view) {
    auto it = pages.find(view);
    return it == pages.end() ? nullptr : &it->second;
  }

  // Whether a download without a click (`gesture` false) or with one may go on.
  bool allowed(Page& page, bool gesture, bool from_top) const {
    if (gesture) {
      page.automatic = 0;
      return true;
    }
    if (!from_top) return false;
    const std::string origin = origin_of(page.top_uri);
    if (!config->access.grants_any_command(page.label, page.label, origin)) return false;
    if (page.automatic >= kMaxAutomatic) return false;
    ++page.automatic;
    return true;
  }

  // The noted navigation to `uri`, taken out of the notes.
  static std::optional<Note> take_note(Page& page, const std::string& uri) {
    const gint64 now = g_get_monotonic_time();
    for (auto it = page.notes.rbegin(); it != page.notes.rend(); ++it) {
      if (it->uri != uri || now - it->at > kNoteLife) continue;
      Note note = *it;
      page.notes.erase(std::next(it).base());
      return note;
    }
    return std::nullopt;
  }

  Item* item_of(WebKitDownload* download) {
    for (auto& item : items)
      if (item->download.get() == download) return item.get();
    return nullptr;
  }

  void forget(Item* item) {
    std::erase_if(items,
                  [item](const std::unique_ptr<Item>& entry) { return entry.get() == item; });
  }
};

namespace {

using State = Downloads::State;

void show_state(Item& item);

void on_row_destroyed(GtkWidget*, gpointer data) {
  auto* item = static_cast<Item*>(data);
  item->row = nullptr;
  item->text = nullptr;
  item->progress = nullptr;
  item->cancel = item->open = item->show = nullptr;
}

GtkWidget* button(const char* label, GCallback callback, Item* item) {
  GtkWidget* widget = gtk_button_new_with_mnemonic(label);
  g_signal_connect(widget, "clicked", callback, item);
  return widget;
}

void on_cancel(GtkButton*, gpointer data) {
  auto* item = static_cast<Item*>(data);
  if (!item->done && item->download) webkit_download_cancel(item->download.get());
}

void on_open(GtkButton*, gpointer data) {
  auto* item = static_cast<Item*>(data);
  if (item->final_path.empty()) return;
  const auto file = adopt(g_file_new_for_path(item->final_path.c_str()));
  const Owned<char, g_free> uri(g_file_get_uri(file.get()));
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.get(), nullptr, &error)) {
    const OwnedError owned(error);
    item->error = std::string("Cannot open it: ") + (owned ? owned->message : "no program");
    show_state(*item);
  }
}

void open_with_xdg_open(std::string folder) {
  std::vector<std::string> environment = child_environment();
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = "xdg-open";
  char* argv[] = {program.data(), folder.data(), nullptr};
  g_spawn_async(nullptr, argv, envp.data(), G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                nullptr);
}

// The file in the file manager; `xdg-open` on its folder when no file manager answers. The
// application's own bus connection is used: a shell without a session bus starts none.
void on_show(GtkButton*, gpointer data) {
  auto* item = static_cast<Item*>(data);
  if (item->final_path.empty()) return;
  auto pending = std::make_unique<std::string>(
      Owned<char, g_free>(g_path_get_dirname(item->final_path.c_str())).get());
  GDBusConnection* bus = item->app ? g_application_get_dbus_connection(item->app) : nullptr;
  const Owned<char, g_free> uri(bus ? g_filename_to_uri(item->final_path.c_str(), nullptr, nullptr)
                                    : nullptr);
  if (!uri) {
    open_with_xdg_open(*pending);
    return;
  }
  const char* uris[] = {uri.get(), nullptr};
  g_dbus_connection_call(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
      "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
      G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::string> folder(static_cast<std::string*>(data));
        GError* error = nullptr;
        const Owned<GVariant, g_variant_unref> reply(
            g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error));
        const OwnedError owned(error);
        if (reply) return;
        try {
          open_with_xdg_open(*folder);
        } catch (...) {
        }
      },
      pending.release());
}

void on_dismiss(GtkButton*, gpointer data) {
  auto* item = static_cast<Item*>(data);
  if (item->row) gtk_widget_destroy(item->row);
}

void add_row(Item& item, Page& page) {
  if (!page.bars) return;
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_widget_set_name(row, "download-row");
  gtk_container_set_border_width(GTK_CONTAINER(row), 3);
  GtkWidget* text = gtk_label_new("");
  gtk_label_set_ellipsize(GTK_LABEL(text), PANGO_ELLIPSIZE_MIDDLE);
  gtk_label_set_xalign(GTK_LABEL(text), 0);
  gtk_widget_set_hexpand(text, TRUE);
  GtkWidget* progress = gtk_progress_bar_new();
  gtk_widget_set_valign(progress, GTK_ALIGN_CENTER);
  gtk_widget_set_size_request(progress, 120, -1);
  item.cancel = button("_Cancel", G_CALLBACK(on_cancel), &item);
  item.open = button("_Open", G_CALLBACK(on_open), &item);
  item.show = button("Show in _Folder", G_CALLBACK(on_show), &item);
  GtkWidget* dismiss = button("_Dismiss", G_CALLBACK(on_dismiss), &item);
  gtk_box_pack_start(GTK_BOX(row), text, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(row), progress, FALSE, FALSE, 0);
  for (GtkWidget* widget : {item.cancel, item.open, item.show, dismiss})
    gtk_box_pack_start(GTK_BOX(row), widget, FALSE, FALSE, 0);
  g_signal_connect(row, "destroy", G_CALLBACK(on_row_destroyed), &item);
  item.row = row;
  item.text = GTK_LABEL(text);
  item.progress = GTK_PROGRESS_BAR(progress);
  gtk_box_pack_start(page.bars, row, FALSE, FALSE, 0);
  gtk_widget_show_all(row);
  gtk_widget_show(GTK_WIDGET(page.bars));
}

void show_state(Item& item) {
  if (!item.row) return;
  std::string text;
  double fraction = 0;
  if (item.failed) {
    text = item.shown_name + ": " + (item.error.empty() ? "the download failed." : item.error);
  } else if (item.done) {
    text = "Saved " + item.final_path;
    if (!item.error.empty()) text += " (" + item.error + ")";
    fraction = 1;
  } else if (item.download) {
    const guint64 received = webkit_download_get_received_data_length(item.download.get());
    text = item.shown_name + ": " + human_size(received);
    fraction = webkit_download_get_estimated_progress(item.download.get());
  }
  gtk_label_set_text(item.text, text.c_str());
  gtk_widget_set_tooltip_text(GTK_WIDGET(item.text), text.c_str());
  gtk_progress_bar_set_fraction(item.progress, std::clamp(fraction, 0.0, 1.0));
  gtk_widget_set_visible(GTK_WIDGET(item.progress), !item.failed && !item.done);
  gtk_widget_set_visible(item.cancel, !item.failed && !item.done);
  gtk_widget_set_visible(item.open, item.done && !item.failed);
  gtk_widget_set_visible(item.show, item.done && !item.failed);
}

void notify_done(State& state, Item& item, Page* page) {
  if (!page || !page->window || gtk_window_is_active(page->window)) return;
  const auto notification = adopt(g_notification_new("Download finished"));
  g_notification_set_body(notification.get(), item.final_path.c_str());
  g_application_send_notification(G_APPLICATION(state.app), "download-finished",
                                  notification.get());
}

// The user's download folder, opened for use (see download_files_gtk.h).
std::expected<downloads::Folder, std::string> open_download_folder() {
  const char* xdg = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  return downloads::open_folder(downloads::choose_folder(xdg ? xdg : "", g_get_home_dir()));
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
  auto* state = static_cast<State*>(data);
  Item* item = state->item_of(download);
  if (!item || item->refused) {
    webkit_download_cancel(download);
    return TRUE;
  }
  try {
    auto folder = open_download_folder();
    std::string name = downloads::clean_name(suggested ? suggested : "");
    item->shown_name = name;
    // Nothing is written; the row says why.
    const auto give_up = [&](const std::string& error) {
      item->error = error;
      g_message("a download could not be saved: %s", error.c_str());
      webkit_download_cancel(download);
      return TRUE;
    };
    if (!folder) return give_up(folder.error());
    auto staging = downloads::Staging::create(*folder, name);
    if (!staging) return give_up(staging.error());
    item->staging.emplace(std::move(*staging));
    const std::string path = item->staging->engine_path();
    const Owned<char, g_free> uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
    webkit_download_set_allow_overwrite(download, FALSE);
    webkit_download_set_destination(download, uri.get());
    show_state(*item);
  } catch (...) {
    webkit_download_cancel(download);
  }
  return TRUE;
}

void on_received(WebKitDownload* download, guint64, gpointer data) {
  auto* state = static_cast<State*>(data);
  Item* item = state->item_of(download);
  if (!item) return;
  const gint64 now = g_get_monotonic_time();
  if (now - item->last_shown < G_USEC_PER_SEC / 10) return;
  item->last_shown = now;
  show_state(*item);
}

void on_failed(WebKitDownload* download, GError* error, gpointer data) {
  auto* state = static_cast<State*>(data);
  Item* item = state->item_of(download);
  if (!item) return;
  item->failed = true;
  if (item->error.empty()) {
    if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER))
      item->error = "cancelled; nothing was kept.";
    else
      item->error = std::string("the download failed (") + (error ? error->message : "") +
                    "); nothing was kept.";
  }
  if (item->staging) item->staging->discard();
}

void on_finished(WebKitDownload* download, gpointer data) {
  auto* state = static_cast<State*>(data);
  Item* item = state->item_of(download);
  if (!item) return;
  try {
    if (!item->failed && item->staging) {
      auto placed = item->staging->finish();
      if (placed) {
        const std::string& folder = item->staging->folder_path();
        item->final_path = (folder == "/" ? "" : folder) + "/" + *placed;
        item->done = true;
        Page* page = item->view ? state->page(item->view) : nullptr;
        notify_done(*state, *item, page);
      } else {
        item->failed = true;
        item->error = placed.error();
      }
    } else if (item->staging) {
      item->staging->discard();
    }
    item->staging.reset();
  } catch (...) {
  }
  g_signal_handlers_disconnect_by_data(download, state);
  if (item->refused) {
    state->forget(item);  // and its reference to the download
    return;
  }
  show_state(*item);
  // The row stays for the user; the download object is let go.
  item->done = item->done || !item->failed;
  item->download.reset();
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  auto* state = static_cast<State*>(data);
  try {
    auto item = std::make_unique<Item>();
    item->download = adopt(WEBKIT_DOWNLOAD(g_object_ref(download)));
    item->app = G_APPLICATION(state->app);
    WebKitWebView* view = webkit_download_get_web_view(download);
    Page* page = view ? state->page(view) : nullptr;
    const std::string uri = request_uri(webkit_download_get_request(download));
    bool allowed = false;
    if (page) {
      item->view = view;
      auto approved = std::find(page->approved.begin(), page->approved.end(), uri);
      const gint64 now = g_get_monotonic_time();
      if (approved != page->approved.end()) {
        page->approved.erase(approved);
        allowed = true;
      } else if (!page->menu_link.empty() && page->menu_link == uri &&
                 now - page->menu_at < kNoteLife) {
        page->menu_link.clear();
        allowed = state->allowed(*page, true, true);
      } else {
        // A blob's navigation has no Referer. Only a document of the blob's own origin can
        // have made it: one of the top document's origin counts as the top document's.
        const bool top_blob =
            uri.starts_with("blob:") &&
            origin_of(std::string_view(uri).substr(5)) == origin_of(page->top_uri);
        if (auto note = State::take_note(*page, uri)) {
          const bool from_top =
              top_blob || (!note->referer.empty() && note->referer == page->top_uri);
          allowed = state->allowed(*page, note->gesture, from_top);
        }
      }
    }
    Item* raw = item.get();
    state->items.push_back(std::move(item));
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), state);
    g_signal_connect(download, "received-data", G_CALLBACK(on_received), state);
    g_signal_connect(download, "failed", G_CALLBACK(on_failed), state);
    g_signal_connect(download, "finished", G_CALLBACK(on_finished), state);
    if (!allowed) {
      raw->refused = true;
      g_message("a download of %s was refused: it did not follow a click", uri.c_str());
      webkit_download_cancel(download);
      return;
    }
    add_row(*raw, *page);
    show_state(*raw);
  } catch (...) {
    webkit_download_cancel(download);
  }
}

bool is_attachment(WebKitURIResponse* response) {
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  const char* disposition =
      headers ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
  if (!disposition) return false;
  std::string_view text = disposition;
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return g_ascii_strncasecmp(text.data(), "attachment", 10) == 0;
}

gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  auto* state = static_cast<State*>(data);
  Page* page = state->page(view);
  if (!page) return FALSE;
  try {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION ||
        type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      WebKitURIRequest* request = webkit_navigation_action_get_request(action);
      Note note;
      note.uri = request_uri(request);
      // The engine's flag; a redirect's action keeps the click of the navigation it continues.
      note.gesture = webkit_navigation_action_is_user_gesture(action);
      note.at = g_get_monotonic_time();
      note.referer = referer_of(request);
      page->notes.push_back(std::move(note));
      if (page->notes.size() > kMaxNotes) page->notes.pop_front();
      return FALSE;
    }
    if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    WebKitURIResponse* response = webkit_response_policy_decision_get_response(response_decision);
    if (!is_attachment(response) &&
        webkit_response_policy_decision_is_mime_type_supported(response_decision))
      return FALSE;
    const std::string uri =
        request_uri(webkit_response_policy_decision_get_request(response_decision));
    const bool main_frame =
        webkit_response_policy_decision_is_main_frame_main_resource(response_decision);
    std::optional<Note> note = State::take_note(*page, uri);
    if (state->allowed(*page, note && note->gesture, main_frame)) {
      page->approved.push_back(uri);
      webkit_policy_decision_download(decision);
    } else {
      g_message("a download of %s was refused: it did not follow a click", uri.c_str());
      webkit_policy_decision_ignore(decision);
    }
    return TRUE;
  } catch (...) {
    return FALSE;
  }
}

gboolean on_context_menu(WebKitWebView* view, WebKitContextMenu*, GdkEvent*,
                         WebKitHitTestResult* hit, gpointer data) {
  auto* state = static_cast<State*>(data);
  if (Page* page = state->page(view); page && hit && webkit_hit_test_result_context_is_link(hit)) {
    const char* link = webkit_hit_test_result_get_link_uri(hit);
    page->menu_link = link ? link : "";
    page->menu_at = g_get_monotonic_time();
  }
  return FALSE;
}

// A key or button the user pressed in the view: what the trusted document starts next is no
// longer a run of its own.
gboolean on_user_input(GtkWidget* widget, GdkEvent*, gpointer data) {
  auto* state = static_cast<State*>(data);
  if (Page* page = state->page(WEBKIT_WEB_VIEW(widget))) page->automatic = 0;
  return FALSE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  auto* state = static_cast<State*>(data);
  if (Page* page = state->page(view)) {
    const char* uri = webkit_web_view_get_uri(view);
    page->top_uri = uri ? uri : "";
    page->automatic = 0;
  }
}

// Print to a file: the dialog offers the download folder, not the working directory.
gboolean on_print(WebKitWebView* view, WebKitPrintOperation* operation, gpointer) {
  try {
    auto folder = open_download_folder();
    if (!folder) return FALSE;
    GtkPrintSettings* given = webkit_print_operation_get_print_settings(operation);
    const auto settings = adopt(given ? gtk_print_settings_copy(given) : gtk_print_settings_new());
    const char* title = webkit_web_view_get_title(view);
    // A free name, so that printing does not replace a file of the user's unasked.
    constexpr std::string_view kExtension = ".pdf";
    const std::string name = downloads::first_free_name(
        *folder, downloads::clean_name(title && *title ? title : "page") + std::string(kExtension));
    if (name.empty()) return FALSE;
    gtk_print_settings_set(settings.get(), "output-dir", folder->path().c_str());
    gtk_print_settings_set(settings.get(), "output-basename",
                           name.substr(0, name.size() - kExtension.size()).c_str());
    const Owned<char, g_free> uri(
        g_filename_to_uri((folder->path() + "/" + name).c_str(), nullptr, nullptr));
    gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, uri.get());
    webkit_print_operation_set_print_settings(operation, settings.get());
  } catch (...) {
  }
  return FALSE;
}

void on_view_destroyed(GtkWidget* widget, gpointer data) {
  auto* state = static_cast<State*>(data);
  auto* view = WEBKIT_WEB_VIEW(widget);
  state->pages.erase(view);
  // A window closed mid-download takes its downloads with it; their partial files go too.
  std::vector<WebKitDownload*> running;
  for (auto& item : state->items) {
    if (item->view != view) continue;
    item->view = nullptr;
    if (item->download && !item->done) running.push_back(item->download.get());
  }
  for (WebKitDownload* download : running) webkit_download_cancel(download);
}

}  // namespace

Downloads::Downloads(GtkApplication* app, const Config& config, WebKitWebContext* context)
    : state_(std::make_unique<State>()) {
  state_->app = app;
  state_->config = &config;
  state_->context = context;
  state_->started_handler =
      g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), state_.get());
}

Downloads::~Downloads() {
  if (state_->context && state_->started_handler)
    g_signal_handler_disconnect(state_->context, state_->started_handler);
  // The views outlive the downloads' state when the application goes first.
  for (const auto& [view, page] : state_->pages)
    g_signal_handlers_disconnect_by_data(view, state_.get());
  for (auto& item : state_->items) {
    if (item->row) g_signal_handlers_disconnect_by_data(item->row, item.get());
    if (!item->download) continue;
    g_signal_handlers_disconnect_by_data(item->download.get(), state_.get());
    webkit_download_cancel(item->download.get());
    item->download.reset();
  }
}

void Downloads::watch(WindowEntry& window) {
  Page& page = state_->pages[window.webview];
  page.label = window.label;
  page.window = window.window;
  page.bars = window.bottom_bars;
  g_signal_connect(window.webview, "decide-policy", G_CALLBACK(on_decide_policy), state_.get());
  g_signal_connect(window.webview, "context-menu", G_CALLBACK(on_context_menu), state_.get());
  g_signal_connect(window.webview, "load-changed", G_CALLBACK(on_load_changed), state_.get());
  g_signal_connect(window.webview, "button-press-event", G_CALLBACK(on_user_input), state_.get());
  g_signal_connect(window.webview, "key-press-event", G_CALLBACK(on_user_input), state_.get());
  g_signal_connect(window.webview, "print", G_CALLBACK(on_print), state_.get());
  g_signal_connect(window.webview, "destroy", G_CALLBACK(on_view_destroyed), state_.get());
}

}  // namespace webshell::gtk
