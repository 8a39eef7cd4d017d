// GTK widgets for page menus. A tree is turned into widgets whenever it is shown; a menu bar
// is rebuilt from its tree (on idle) after every change, so the model stays the one truth.
#include "gtk/menu_gtk.h"

#include <algorithm>
#include <cmath>

#include "gtk/image_gtk.h"
#include "gtk/owned_gtk.h"

namespace webshell::gtk {

namespace {

using webshell::MenuKind;
using webshell::MenuNode;

// Both the size icons are scaled to and the space reserved for them, in GTK's logical pixels.
constexpr int kIconSide = 16;
// Both keys store raw widget pointers as data on the GtkWindow, so a second set_window_menu for
// that window finds the box and bar of the first.
constexpr const char* kBoxKey = "webshell-menu-box";
constexpr const char* kBarKey = "webshell-menu-bar";

// What an item's handler needs, one per item. The node is weak, so a widget does not keep the tree
// alive; the callback is shared, so items already built keep theirs when a bar receives a new one.
struct Binding {
  std::weak_ptr<MenuNode> node;
  std::shared_ptr<webshell::MenuActivated> activated;
};

// GLib runs this when the closure goes away, for instance as the item is destroyed, which ties
// each Binding to its widget.
void free_binding(gpointer data, GClosure*) { delete static_cast<Binding*>(data); }

// An item whose node has since been freed does nothing when clicked. The lock also holds the node
// through the callback, which may drop the tree.
void on_activate(GtkMenuItem*, gpointer data) {
  auto* binding = static_cast<Binding*>(data);
  auto node = binding->node.lock();
  if (node && binding->activated && *binding->activated) (*binding->activated)(node);
}

// Declared ahead because item_widget and fill call each other, one round for each level of
// nesting.
void fill(GtkMenuShell* shell, const MenuNode& menu,
          const std::shared_ptr<webshell::MenuActivated>& activated, GtkAccelGroup* accelerators);

// Builds the widget for one node and, through fill, what lies under it. A null `accelerators`, as
// popups pass, still shows shortcuts beside the labels but binds no keys.
GtkWidget* item_widget(const std::shared_ptr<MenuNode>& node,
                       const std::shared_ptr<webshell::MenuActivated>& activated,
                       GtkAccelGroup* accelerators) {
  GtkWidget* item = nullptr;
  GtkWidget* label = nullptr;
  switch (node->kind) {
    case MenuKind::separator:
      return gtk_separator_menu_item_new();
    case MenuKind::check:
      item = gtk_check_menu_item_new_with_label(node->text.c_str());
      gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), node->checked);
      label = gtk_bin_get_child(GTK_BIN(item));
      break;
    case MenuKind::icon: {
      item = gtk_menu_item_new();
      GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
      GtkWidget* image = gtk_image_new();
      if (node->icon) {
        if (const auto pixbuf = scaled_pixbuf(*node->icon, kIconSide))
          gtk_image_set_from_pixbuf(GTK_IMAGE(image), pixbuf.get());
      }
      // Requested even with no icon or a failed scaling, so that labels in the same menu line up.
      gtk_widget_set_size_request(image, kIconSide, kIconSide);
      // The item's direct child here is the box, so the accel label is made and tied to the item
      // by hand; gtk_bin_get_child would not return it.
      label = gtk_accel_label_new(node->text.c_str());
      gtk_label_set_xalign(GTK_LABEL(label), 0);
      gtk_accel_label_set_accel_widget(GTK_ACCEL_LABEL(label), item);
      gtk_box_pack_start(GTK_BOX(box), image, FALSE, FALSE, 0);
      gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);
      gtk_container_add(GTK_CONTAINER(item), box);
      break;
    }
    case MenuKind::submenu:
    case MenuKind::menu: {
      item = gtk_menu_item_new_with_label(node->text.c_str());
      GtkWidget* submenu = gtk_menu_new();
      if (accelerators) gtk_menu_set_accel_group(GTK_MENU(submenu), accelerators);
      fill(GTK_MENU_SHELL(submenu), *node, activated, accelerators);
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), submenu);
      // Set here because this branch returns early: a submenu takes no accelerator and no
      // "activate" handler, so opening one reports nothing.
      gtk_widget_set_sensitive(item, node->enabled);
      return item;
    }
    case MenuKind::item:
      item = gtk_menu_item_new_with_label(node->text.c_str());
      label = gtk_bin_get_child(GTK_BIN(item));
      break;
  }
  gtk_widget_set_sensitive(item, node->enabled);
  if (node->accelerator) {
    guint key = 0;
    GdkModifierType modifiers{};
    // A string GTK cannot parse leaves key at 0, and the item appears without a shortcut.
    // "<Control>n" gives the key n with GDK_CONTROL_MASK.
    gtk_accelerator_parse(node->accelerator->c_str(), &key, &modifiers);
    if (key != 0) {
      if (label && GTK_IS_ACCEL_LABEL(label))
        gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), key, modifiers);
      // The shortcut emits the item's own "activate", so a key press reaches on_activate just as a
      // click does.
      if (accelerators)
        gtk_widget_add_accelerator(item, "activate", accelerators, key, modifiers,
                                   GTK_ACCEL_VISIBLE);
    }
  }
  // Connected after the check mark is set, so building never reports an activation.
  g_signal_connect_data(item, "activate", G_CALLBACK(on_activate), new Binding{node, activated},
                        free_binding, GConnectFlags{});
  return item;
}

// Appends in tree order and removes nothing, so a bar that is filled again must be emptied first.
void fill(GtkMenuShell* shell, const MenuNode& menu,
          const std::shared_ptr<webshell::MenuActivated>& activated, GtkAccelGroup* accelerators) {
  for (const auto& node : menu.items)
    gtk_menu_shell_append(shell, item_widget(node, activated, accelerators));
}

GtkWidget* menu_widget(const MenuNode& menu,
                       const std::shared_ptr<webshell::MenuActivated>& activated) {
  GtkWidget* widget = gtk_menu_new();
  fill(GTK_MENU_SHELL(widget), menu, activated, nullptr);
  // For a GtkMenu this shows the items but not the menu itself, which stays hidden until
  // show_popup.
  gtk_widget_show_all(widget);
  return widget;
}

// Gives back the reference on_deactivate took, which keeps the pointer valid if the menu is
// destroyed before the idle runs.
gboolean destroy_later(gpointer widget) {
  gtk_widget_destroy(GTK_WIDGET(widget));
  g_object_unref(widget);
  return G_SOURCE_REMOVE;
}

// A popup menu lives until it closes; an item's "activate" comes after "deactivate", so the
// widget goes on idle.
void on_deactivate(GtkMenuShell* menu, gpointer) { g_idle_add(destroy_later, g_object_ref(menu)); }

// The Bar entry stays in bars_ with a null widget until the next rebuild drops it.
void on_bar_destroyed(GtkWidget*, gpointer data) {
  static_cast<MenuBackendGtk::Bar*>(data)->bar = nullptr;
}

// The event that opens a popup: GTK wants one to take its grab, and a page's call has none.
GdkEvent* trigger_event(GdkWindow* over) {
  // GTK returns a copy here, so the caller frees the result on either path.
  if (GdkEvent* current = gtk_get_current_event()) return current;
  GdkDisplay* display = gdk_window_get_display(over);
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  GdkEvent* event = gdk_event_new(GDK_BUTTON_PRESS);
  // gdk_event_free drops a reference to the event's window, hence the extra one.
  event->button.window = GDK_WINDOW(g_object_ref(over));
  event->button.time = GDK_CURRENT_TIME;
  event->button.button = 3;
  if (pointer) gdk_event_set_device(event, pointer);
  return event;
}

}  // namespace

// `rect` is relative to `over`; the menu's top left corner goes to that of the rectangle.
void MenuBackendGtk::show_popup(GtkWidget* menu, GdkWindow* over, const GdkRectangle& rect) {
  // A GtkMenu is owned by its own popup window from the start; it is destroyed once closed.
  g_signal_connect(menu, "deactivate", G_CALLBACK(on_deactivate), nullptr);
  GdkEvent* event = trigger_event(over);
  gtk_menu_popup_at_rect(GTK_MENU(menu), over, &rect, GDK_GRAVITY_NORTH_WEST,
                         GDK_GRAVITY_NORTH_WEST, event);
  gdk_event_free(event);
}

// Returns once the menu is open, and a choice arrives later through `activated`. No strong
// reference to the tree is kept, so a choice is reported only while someone else still owns the
// node.
std::expected<void, std::string> MenuBackendGtk::popup(std::string_view window_label,
                                                       std::shared_ptr<webshell::MenuNode> menu,
                                                       std::optional<webshell::Point> at,
                                                       webshell::MenuActivated activated) {
  GtkWindow* window = windows_(window_label);
  if (!window) return std::unexpected("no window is labelled " + std::string(window_label));
  GdkWindow* over = gtk_widget_get_window(GTK_WIDGET(window));
  // A window that is not yet realized has no GdkWindow to place the menu against.
  if (!over || !gtk_widget_get_visible(GTK_WIDGET(window)))
    return std::unexpected("the window " + std::string(window_label) + " is not shown");
  GdkRectangle rect{0, 0, 1, 1};
  const double scale = gtk_widget_get_scale_factor(GTK_WIDGET(window));
  if (at) {
    // `at` is divided by the scale factor to get logical pixels: x = 301 at scale 2 is 150.5,
    // rounded to 151.
    rect.x = static_cast<int>(std::lround(at->x / scale));
    rect.y = static_cast<int>(std::lround(at->y / scale));
  } else {
    GdkDisplay* display = gdk_window_get_display(over);
    GdkSeat* seat = gdk_display_get_default_seat(display);
    // With no pointer the rectangle stays at 0,0, the window's top left corner.
    if (GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr)
      gdk_window_get_device_position(over, pointer, &rect.x, &rect.y, nullptr);
  }
  auto shared = std::make_shared<webshell::MenuActivated>(std::move(activated));
  GtkWidget* widget = menu_widget(*menu, shared);
  gtk_menu_attach_to_widget(GTK_MENU(widget), GTK_WIDGET(window), nullptr);
  show_popup(widget, over, rect);
  return {};
}

// Positions are taken against the root window, so no application window is needed. Without a
// display it returns silently.
void MenuBackendGtk::popup_at_pointer(std::shared_ptr<webshell::MenuNode> menu,
                                      webshell::MenuActivated activated) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return;
  GdkWindow* root = gdk_screen_get_root_window(gdk_display_get_default_screen(display));
  GdkRectangle rect{0, 0, 1, 1};
  GdkSeat* seat = gdk_display_get_default_seat(display);
  if (GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr)
    gdk_window_get_device_position(root, pointer, &rect.x, &rect.y, nullptr);
  auto shared = std::make_shared<webshell::MenuActivated>(std::move(activated));
  show_popup(menu_widget(*menu, shared), root, rect);
}

// The first call for a window wraps its content and makes the bar; later calls keep both and
// replace the items. `menu` must not be null, as it is dereferenced below.
std::expected<void, std::string> MenuBackendGtk::set_window_menu(
    std::string_view window_label, std::shared_ptr<webshell::MenuNode> menu,
    webshell::MenuActivated activated) {
  GtkWindow* window = windows_(window_label);
  if (!window) return std::unexpected("no window is labelled " + std::string(window_label));

  // The window's content goes into a box under the menu bar, once.
  auto* box = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(window), kBoxKey));
  if (!box) {
    GtkWidget* content = gtk_bin_get_child(GTK_BIN(window));
    box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    if (content) {
      const auto held = adopt(GTK_WIDGET(g_object_ref(content)));  // through the move
      gtk_container_remove(GTK_CONTAINER(window), content);
      // Packed from the end, while the bar is packed from the start, so the bar sits on top
      // although it is added later.
      gtk_box_pack_end(GTK_BOX(box), content, TRUE, TRUE, 0);
    }
    gtk_container_add(GTK_CONTAINER(window), box);
    g_object_set_data(G_OBJECT(window), kBoxKey, box);
    gtk_widget_show(box);
  }

  Bar* bar = nullptr;
  // The stored pointer may name a bar already destroyed, so it is only compared with live entries
  // and not dereferenced.
  auto* existing = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(window), kBarKey));
  for (auto& b : bars_)
    if (b->bar && b->bar == existing) bar = b.get();
  if (!bar) {
    auto made = std::make_unique<Bar>();
    made->bar = gtk_menu_bar_new();
    const auto accelerators = adopt(gtk_accel_group_new());
    gtk_window_add_accel_group(window, accelerators.get());
    made->accelerators = accelerators.get();  // the window holds it
    gtk_box_pack_start(GTK_BOX(box), made->bar, FALSE, FALSE, 0);
    // The handler keeps the Bar's address, which holds when bars_ grows because the vector moves
    // the unique_ptr, not the Bar.
    g_signal_connect(made->bar, "destroy", G_CALLBACK(on_bar_destroyed), made.get());
    g_object_set_data(G_OBJECT(window), kBarKey, made->bar);
    bar = made.get();
    bars_.push_back(std::move(made));
  }
  // This strong reference keeps the tree alive, so the weak nodes in the items' bindings can be
  // locked.
  bar->menu = std::move(menu);
  bar->activated = std::make_shared<webshell::MenuActivated>(std::move(activated));
  // Destroying the old items also takes their shortcuts out of the accelerator group, which is
  // used again for the new ones.
  gtk_container_foreach(
      GTK_CONTAINER(bar->bar), [](GtkWidget* w, gpointer) { gtk_widget_destroy(w); }, nullptr);
  fill(GTK_MENU_SHELL(bar->bar), *bar->menu, bar->activated, bar->accelerators);
  gtk_widget_show_all(bar->bar);
  return {};
}

// The bar widgets are left to their windows; only handlers registered with a Bar as data are
// disconnected.
MenuBackendGtk::~MenuBackendGtk() {
  if (pending_) g_source_remove(pending_);
  for (const auto& bar : bars_)
    if (bar->bar) g_signal_handlers_disconnect_by_data(bar->bar, bar.get());
}

gboolean MenuBackendGtk::rebuild(gpointer data) {
  auto* self = static_cast<MenuBackendGtk*>(data);
  // Cleared first, so a change made during the rebuild can queue another, and the destructor does
  // not remove a source that has ended.
  self->pending_ = 0;
  // Must come before the loop, which uses each bar's widget without a null check.
  std::erase_if(self->bars_, [](const auto& bar) { return bar->bar == nullptr; });
  for (auto& bar : self->bars_) {
    gtk_container_foreach(
        GTK_CONTAINER(bar->bar), [](GtkWidget* w, gpointer) { gtk_widget_destroy(w); }, nullptr);
    fill(GTK_MENU_SHELL(bar->bar), *bar->menu, bar->activated, bar->accelerators);
    gtk_widget_show_all(bar->bar);
  }
  return G_SOURCE_REMOVE;
}

// Several changes before the loop is idle cost one rebuild. Waiting also lets a menu callback
// alter the tree without destroying the item whose "activate" is still running.
void MenuBackendGtk::changed() {
  if (pending_ == 0 && !bars_.empty()) pending_ = g_idle_add(rebuild, this);
}

// The same test as in item_widget, so a string accepted here gets its shortcut there. Modifiers
// alone, such as "<Control>", leave key at 0 and are refused.
bool MenuBackendGtk::parses_accelerator(const std::string& accelerator) {
  guint key = 0;
  GdkModifierType modifiers{};
  gtk_accelerator_parse(accelerator.c_str(), &key, &modifiers);
  return key != 0;
}

}  // namespace webshell::gtk
