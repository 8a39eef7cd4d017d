// A StatusNotifierItem served with GDBus at /StatusNotifierItem on a connection of its own,
// registered with the bus's org.kde.StatusNotifierWatcher. The menu is not exported over
// D-Bus: the host asks for it with ContextMenu (or Activate), and it pops up at the pointer.
#include "gtk/tray_gtk.h"

#include <gio/gio.h>

#include <algorithm>
#include <utility>

#include "gtk/image_gtk.h"
#include "gtk/owned_gtk.h"

namespace webshell::gtk {

namespace {

// Both the watcher's bus name and its interface name, so calls pass this constant in both places.
constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
// Bounds two calls: the NameHasOwner query in create, which blocks the calling thread for up to 2
// seconds, and the registration in publish, which does not block.
constexpr int kBusTimeoutMs = 2000;
constexpr std::uint32_t kLargestIconSide = 128;  // larger icons are scaled down before sending

// Names and types here must agree with the code: each property needs a branch in property() that
// returns its type, and on_method reads "(ii)" from every method but Scroll.
constexpr const char* kIntrospection = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

// Parsed once and never freed, because the interface returned points into the node. Null when the
// XML does not parse, which create tests before anything else.
GDBusInterfaceInfo* item_interface() {
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  return node ? g_dbus_node_info_lookup_interface(node, kItemInterface) : nullptr;
}

// Takes ownership: the error is freed on return, after its message is copied, so the caller's
// pointer must not be used again. Null gives "unknown error".
std::string take_error(GError* error) {
  const OwnedError owned(error);
  return owned && owned->message ? owned->message : "unknown error";
}

// The icon as StatusNotifierItem pixmaps want it: ARGB32 in network byte order.
GVariant* pixmaps(const std::shared_ptr<const webshell::Image>& icon) {
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("a(iiay)"));
  // No icon, or one without pixels, gives an empty array that still has the type a(iiay); the
  // ToolTip property relies on this by passing nullptr.
  if (icon && !icon->rgba.empty()) {
    const webshell::Image* image = icon.get();
    webshell::Image scaled;
    // The longer side decides: a 256x64 icon is scaled, a 128x128 one is sent as it is.
    if (std::max(icon->width, icon->height) > kLargestIconSide) {
      const auto small = scaled_pixbuf(*icon, static_cast<int>(kLargestIconSide));
      // The copy below takes 4 bytes a pixel, so a pixbuf with 3 channels is refused, and then no
      // pixmap is sent at all rather than the oversized one.
      if (small && gdk_pixbuf_get_n_channels(small.get()) == 4) {
        const int w = gdk_pixbuf_get_width(small.get());
        const int h = gdk_pixbuf_get_height(small.get());
        scaled.width = static_cast<std::uint32_t>(w);
        scaled.height = static_cast<std::uint32_t>(h);
        scaled.rgba.resize(static_cast<std::size_t>(w) * h * 4);
        const guint8* pixels = gdk_pixbuf_read_pixels(small.get());
        const int stride = gdk_pixbuf_get_rowstride(small.get());
        // Copied row by row because pixbuf rows may be padded: they start stride bytes apart in
        // the source but w * 4 bytes apart in the copy.
        for (int y = 0; y < h; ++y)
          std::copy_n(pixels + static_cast<std::ptrdiff_t>(y) * stride, w * 4,
                      scaled.rgba.data() + static_cast<std::ptrdiff_t>(y) * w * 4);
        image = &scaled;
      } else {
        image = nullptr;
      }
    }
    if (image) {
      std::vector<guint8> argb(image->rgba.size());
      // Moves alpha to the front of each pixel: the RGBA bytes 10 20 30 FF become FF 10 20 30.
      for (std::size_t i = 0; i + 3 < argb.size(); i += 4) {
        argb[i] = image->rgba[i + 3];
        argb[i + 1] = image->rgba[i];
        argb[i + 2] = image->rgba[i + 1];
        argb[i + 3] = image->rgba[i + 2];
      }
      // The variant copies the bytes, so argb may go at the end of this block; the builder takes
      // over the floating reference.
      GVariant* data = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
      g_variant_builder_add(&list, "(ii@ay)", static_cast<gint32>(image->width),
                            static_cast<gint32>(image->height), data);
    }
  }
  return g_variant_builder_end(&list);
}

class TrayIconGtk;

// What D-Bus callbacks reach; it outlives the registration, and is cut off when the icon goes.
struct Link {
  // Null once the icon is destroyed, so each callback has to test it before use.
  TrayIconGtk* icon = nullptr;
};

// One tray item. Hosts read its properties from state_, which update replaces, and their method
// calls end in click. Nothing is on the bus until publish succeeds.
class TrayIconGtk : public webshell::TrayIcon {
 public:
  TrayIconGtk(Owned<GDBusConnection> connection, MenuBackendGtk& menus, webshell::TrayState state,
              std::function<void(const webshell::TrayClick&)> clicked,
              webshell::MenuActivated activated)
      : connection_(std::move(connection)),
        menus_(menus),
        state_(std::move(state)),
        clicked_(std::move(clicked)),
        activated_(std::move(activated)),
        link_(std::make_shared<Link>(Link{this})) {}

  ~TrayIconGtk() override {
    // Cut first: GDBus may still hold its copy of the link after this destructor, and a late
    // callback then finds null instead of a destroyed icon.
    link_->icon = nullptr;
    // Zero when publish failed, so there is nothing to unregister.
    if (object_id_) g_dbus_connection_unregister_object(connection_.get(), object_id_);
    // Closing the connection is what tells the watcher that the item is gone.
    g_dbus_connection_close(connection_.get(), nullptr, nullptr, nullptr);
  }

  // Registers the object before telling the watcher, so that a host reacting at once finds the
  // properties. The item is announced under the connection's unique name, which disappears with
  // the connection.
  std::expected<void, std::string> publish() {
    static const GDBusInterfaceVTable vtable{on_method, on_property, nullptr, {}};
    GError* error = nullptr;
    // GDBus gets a heap-allocated shared_ptr of its own as user data, and free_link deletes it
    // when the registration ends; an id of 0 means failure.
    object_id_ =
        g_dbus_connection_register_object(connection_.get(), kItemPath, item_interface(), &vtable,
                                          new std::shared_ptr<Link>(link_), free_link, &error);
    if (!object_id_) return std::unexpected("cannot publish the tray icon: " + take_error(error));
    // The watcher answers later; a refusal then is only logged, the icon stays usable.
    g_dbus_connection_call(
        connection_.get(), kWatcher, kWatcherPath, kWatcher, "RegisterStatusNotifierItem",
        g_variant_new("(s)", g_dbus_connection_get_unique_name(connection_.get())), nullptr,
        G_DBUS_CALL_FLAGS_NONE, kBusTimeoutMs, nullptr, on_registered, nullptr);
    return {};
  }

  void update(const webshell::TrayState& state) override {
    // The differences are taken before state_ is overwritten and signalled after it, so a host
    // that reads a property on the signal gets the new value. Icons compare by pointer: a new
    // image with equal pixels still sends NewIcon. Hiding a visible icon sends just NewStatus with
    // "Passive". A changed menu sends nothing, as click takes it from state_.
    const bool title = state.title != state_.title;
    const bool tooltip = state.tooltip != state_.tooltip;
    const bool icon = state.icon != state_.icon;
    const bool status = state.visible != state_.visible;
    state_ = state;
    if (title) signal("NewTitle", nullptr);
    if (tooltip) signal("NewToolTip", nullptr);
    if (icon) signal("NewIcon", nullptr);
    if (status) signal("NewStatus", g_variant_new("(s)", status_text()));
  }

 private:
  static void free_link(gpointer data) { delete static_cast<std::shared_ptr<Link>*>(data); }

  // Gets no user data and touches no icon, because the icon may be gone by the time the watcher
  // replies.
  static void on_registered(GObject* source, GAsyncResult* result, gpointer) {
    GError* error = nullptr;
    const Owned<GVariant, g_variant_unref> reply(
        g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error));
    if (!reply) g_warning("the tray host refused the tray icon: %s", take_error(error).c_str());
  }

  static TrayIconGtk* icon_of(gpointer data) {
    return (*static_cast<std::shared_ptr<Link>*>(data))->icon;
  }

  static void on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                        const gchar* method, GVariant* parameters,
                        GDBusMethodInvocation* invocation, gpointer data) {
    TrayIconGtk* icon = icon_of(data);
    const std::string_view name = method;
    // Replies before handling the click, so the host does not wait for the menu or the page. A
    // call for a destroyed icon gets the same empty reply.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    // Scroll carries an integer and a string, so it must leave before "(ii)" is read below.
    if (!icon || name == "Scroll") return;
    gint32 x = 0, y = 0;
    g_variant_get(parameters, "(ii)", &x, &y);
    // "Middle" is what remains for SecondaryActivate, the fourth declared method.
    const char* button = name == "Activate" ? "Left" : name == "ContextMenu" ? "Right" : "Middle";
    icon->click(button, x, y);
  }

  static GVariant* on_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                               const gchar* property, GError** error, gpointer data) {
    TrayIconGtk* icon = icon_of(data);
    if (!icon) {
      // GDBus expects the error to be set whenever a getter returns null.
      g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT, "the tray icon is gone");
      return nullptr;
    }
    return icon->property(property, error);
  }

  const char* status_text() const { return state_.visible ? "Active" : "Passive"; }

  GVariant* property(std::string_view name, GError** error) const {
    if (name == "Category") return g_variant_new_string("ApplicationStatus");
    if (name == "Id") return g_variant_new_string(state_.id.c_str());
    if (name == "Title") return g_variant_new_string(state_.title.value_or("").c_str());
    if (name == "Status") return g_variant_new_string(status_text());
    if (name == "WindowId") return g_variant_new_int32(0);
    if (name == "IconName" || name == "OverlayIconName" || name == "AttentionIconName")
      return g_variant_new_string("");
    if (name == "IconPixmap") return pixmaps(state_.icon);
    // Not a pure menu item: a left click can arrive as Activate, and click decides whether it
    // opens the menu.
    if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);
    if (name == "ToolTip")
      return g_variant_new("(s@a(iiay)ss)", "", pixmaps(nullptr),
                           state_.tooltip.value_or("").c_str(), "");
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %.*s",
                static_cast<int>(name.size()), name.data());
    return nullptr;
  }

  // Broadcast, as no destination is given. A floating variant in parameters is consumed by the
  // call; null means no arguments.
  void signal(const char* name, GVariant* parameters) {
    g_dbus_connection_emit_signal(connection_.get(), nullptr, kItemPath, kItemInterface, name,
                                  parameters, nullptr);
  }

  void click(const char* button, gint32 x, gint32 y) {
    // Copies: the page's reaction may remove this icon.
    auto menu = state_.menu;
    // A middle click never opens the menu, a left click does so only with menu_on_left_click, and
    // without a menu the click is just reported.
    const bool pop = menu && (std::string_view(button) == "Right" ||
                              (std::string_view(button) == "Left" && state_.menu_on_left_click));
    auto activated = activated_;
    auto clicked = clicked_;
    // Comes before the clicked callback, since that one may destroy this icon and menus_ could not
    // be reached afterwards.
    if (pop) menus_.popup_at_pointer(menu, activated);
    if (clicked)
      clicked(webshell::TrayClick{button, {static_cast<double>(x), static_cast<double>(y)}});
  }

  Owned<GDBusConnection> connection_;
  // Not owned; it has to outlive every icon.
  MenuBackendGtk& menus_;
  webshell::TrayState state_;
  std::function<void(const webshell::TrayClick&)> clicked_;
  webshell::MenuActivated activated_;
  std::shared_ptr<Link> link_;
  guint object_id_ = 0;
};

}  // namespace

// Checks that a watcher is there before making an icon, so the caller gets an error instead of an
// icon nobody shows. The bus steps up to that check are synchronous and block the caller.
std::expected<std::unique_ptr<webshell::TrayIcon>, std::string> TrayBackendGtk::create(
    const webshell::TrayState& state, std::function<void(const webshell::TrayClick&)> clicked,
    webshell::MenuActivated activated) {
  constexpr std::string_view kNoHost = "no tray host is running: ";
  if (!item_interface()) return std::unexpected("the tray icon's D-Bus interface is broken");
  GError* error = nullptr;
  const Owned<gchar, g_free> address{
      g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error)};
  if (!address)
    return std::unexpected(std::string(kNoHost) + "there is no session bus (" + take_error(error) +
                           ")");
  // A private connection rather than the shared one of g_bus_get_sync, because the icon closes it
  // when it goes. The message bus flag performs the bus handshake that gives it the unique name
  // publish sends.
  auto connection = adopt(g_dbus_connection_new_for_address_sync(
      address.get(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error));
  if (!connection)
    return std::unexpected(std::string(kNoHost) + "cannot reach the session bus (" +
                           take_error(error) + ")");
  const Owned<GVariant, g_variant_unref> reply(g_dbus_connection_call_sync(
      connection.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "NameHasOwner", g_variant_new("(s)", kWatcher), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE,
      kBusTimeoutMs, nullptr, &error));
  // Frees the error of a failed query; null after a successful one.
  const OwnedError failure(error);
  gboolean watched = FALSE;
  if (reply) g_variant_get(reply.get(), "(b)", &watched);
  // Still FALSE when the query itself failed or timed out, so that also counts as no host.
  if (!watched) {
    g_dbus_connection_close_sync(connection.get(), nullptr, nullptr);
    return std::unexpected(std::string(kNoHost) + "nothing on the session bus owns " + kWatcher);
  }
  auto icon = std::make_unique<TrayIconGtk>(std::move(connection), menus_, state,
                                            std::move(clicked), std::move(activated));
  // On failure the icon is destroyed here, and its destructor closes the connection.
  if (auto published = icon->publish(); !published) return std::unexpected(published.error());
  return icon;
}

}  // namespace webshell::gtk
