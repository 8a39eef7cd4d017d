// The find bar above the page (Ctrl+F): the page's matches as one types, Enter or the arrows
// for the next and previous one, the number of matches, Escape to close it.
#include <string>

#include "gtk/window_defaults_gtk.h"

namespace webshell::gtk {

namespace {

// Typing, the buttons and the keys drive WebKit's find controller, and its signals bring the match
// count back to the label. The bar is built on first use and afterwards only hidden and shown, so
// its text survives closing. Closing ends the search in the page, which is why showing the bar
// starts it again. Widgets and view are reached through WindowDefaults.
constexpr guint kMaxMatches = 1000;

// The controller belongs to the web view; callers must not unref it.
WebKitFindController* finder(WindowDefaults& defaults) {
  return webkit_web_view_get_find_controller(defaults.webview);
}

// Up to the limit the number itself is shown: 1 gives "1 match" and 1000 gives "1000 matches",
// while 1001 or more gives the fixed wording. Persian uses the same noun for each number.
void set_count(WindowDefaults& defaults, guint count) {
  std::string text;
  if (count == 0)
    text = defaults.persian ? "پیدا نشد" : "No matches";
  else if (count > kMaxMatches)
    text = defaults.persian ? "بیش از ۱۰۰۰ مورد" : "More than 1000 matches";
  else
    text = std::to_string(count) + (defaults.persian ? " مورد" : count == 1 ? " match" : " matches");
  gtk_label_set_text(defaults.find_count, text.c_str());
}

void search(WindowDefaults& defaults) {
  const char* text = gtk_entry_get_text(defaults.find_entry);
  // An empty entry ends the search, which removes the highlights, and blanks the label instead of
  // reporting no matches.
  if (!text || !*text) {
    webkit_find_controller_search_finish(finder(defaults));
    gtk_label_set_text(defaults.find_count, "");
    return;
  }
  const guint options = WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;
  // Searching and counting are separate requests whose answers arrive later by signal. Both get
  // the same text, options and limit, so that the number agrees with what is highlighted. Wrapping
  // lets "next" go from the last match to the first.
  webkit_find_controller_search(finder(defaults), text, options, kMaxMatches);
  webkit_find_controller_count_matches(finder(defaults), text, options, kMaxMatches);
}

void on_changed(GtkSearchEntry*, gpointer data) { search(*static_cast<WindowDefaults*>(data)); }

void on_next(GtkWidget*, gpointer data) {
  webkit_find_controller_search_next(finder(*static_cast<WindowDefaults*>(data)));
}

void on_previous(GtkWidget*, gpointer data) {
  webkit_find_controller_search_previous(finder(*static_cast<WindowDefaults*>(data)));
}

void on_stop(GtkWidget*, gpointer data) { hide_find_bar(*static_cast<WindowDefaults*>(data)); }

gboolean on_entry_key(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto& defaults = *static_cast<WindowDefaults*>(data);
  // The mask drops lock keys such as Caps Lock, so Shift+Enter still compares equal with them on,
  // but Ctrl+Shift+Enter does not. Plain Enter falls through to the entry's "activate" signal and
  // so to on_next.
  const guint mods = event->state & gtk_accelerator_get_default_mod_mask();
  if ((event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter) &&
      mods == GDK_SHIFT_MASK) {
    // The handler ignores its widget argument, so none is needed here.
    on_previous(nullptr, &defaults);
    return TRUE;
  }
  if (event->keyval == GDK_KEY_Escape) {
    hide_find_bar(defaults);
    return TRUE;
  }
  return FALSE;
}

void on_counted(WebKitFindController*, guint count, gpointer data) {
  set_count(*static_cast<WindowDefaults*>(data), count);
}

void on_failed(WebKitFindController*, gpointer data) {
  set_count(*static_cast<WindowDefaults*>(data), 0);
}

GtkWidget* icon_button(const char* icon, GCallback callback, WindowDefaults& defaults) {
  GtkWidget* button = gtk_button_new_from_icon_name(icon, GTK_ICON_SIZE_BUTTON);
  connect_to_defaults(button, "clicked", callback, defaults);
  return button;
}

void make_find_bar(WindowDefaults& defaults) {
  GtkWidget* bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
  gtk_widget_set_name(bar, "find-bar");
  gtk_container_set_border_width(GTK_CONTAINER(bar), 4);
  GtkWidget* entry = gtk_search_entry_new();
  gtk_entry_set_width_chars(GTK_ENTRY(entry), 28);
  GtkWidget* count = gtk_label_new("");
  gtk_box_pack_start(GTK_BOX(bar), entry, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(bar), icon_button("go-up-symbolic", G_CALLBACK(on_previous), defaults),
                     FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(bar), icon_button("go-down-symbolic", G_CALLBACK(on_next), defaults),
                     FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(bar), count, FALSE, FALSE, 6);
  gtk_box_pack_end(GTK_BOX(bar), icon_button("window-close-symbolic", G_CALLBACK(on_stop), defaults),
                   FALSE, FALSE, 0);
  // Mirrors the packing order: the entry then starts at the right edge and the close button sits
  // at the left.
  if (defaults.persian) gtk_widget_set_direction(bar, GTK_TEXT_DIR_RTL);
  connect_to_defaults(entry, "search-changed", G_CALLBACK(on_changed), defaults);
  connect_to_defaults(entry, "activate", G_CALLBACK(on_next), defaults);
  connect_to_defaults(entry, "next-match", G_CALLBACK(on_next), defaults);
  connect_to_defaults(entry, "previous-match", G_CALLBACK(on_previous), defaults);
  connect_to_defaults(entry, "stop-search", G_CALLBACK(on_stop), defaults);
  connect_to_defaults(entry, "key-press-event", G_CALLBACK(on_entry_key), defaults);
  WebKitFindController* controller = finder(defaults);
  connect_to_defaults(controller, "counted-matches", G_CALLBACK(on_counted), defaults);
  connect_to_defaults(controller, "failed-to-find-text", G_CALLBACK(on_failed), defaults);
  gtk_box_pack_start(defaults.top_bars, bar, FALSE, FALSE, 0);
  // A non-null find_bar tells show_find_bar and hide_find_bar that the bar exists, so the entry
  // and the label must be set along with it.
  defaults.find_bar = bar;
  defaults.find_entry = GTK_ENTRY(entry);
  defaults.find_count = GTK_LABEL(count);
}

}  // namespace

void show_find_bar(WindowDefaults& defaults) {
  if (!defaults.find_bar) make_find_bar(defaults);
  // The bar has to be visible before its entry can take the focus.
  gtk_widget_show_all(defaults.find_bar);
  refresh_top_bars(defaults);
  gtk_widget_grab_focus(GTK_WIDGET(defaults.find_entry));
  // With the old text selected, typing replaces it, while Enter goes on with it. Pressing Ctrl+F
  // in an open bar takes the same path.
  gtk_editable_select_region(GTK_EDITABLE(defaults.find_entry), 0, -1);
  search(defaults);
}

void hide_find_bar(WindowDefaults& defaults) {
  // Nothing to do before the first use, when no bar has been built.
  if (!defaults.find_bar) return;
  webkit_find_controller_search_finish(finder(defaults));
  gtk_widget_hide(defaults.find_bar);
  refresh_top_bars(defaults);
  // Focus returns to the page; otherwise it would have been left on a hidden entry.
  gtk_widget_grab_focus(GTK_WIDGET(defaults.webview));
}

}  // namespace webshell::gtk
