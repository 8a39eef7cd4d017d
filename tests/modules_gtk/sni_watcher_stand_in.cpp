// A stand-in for a desktop's tray host in window tests: owns org.kde.StatusNotifierWatcher on
// the session bus, accepts RegisterStatusNotifierItem and prints one JSON line per event on
// stdout: {"ready": true}, {"registered": service, "sender": name}, {"gone": name}. Ends with
// its bus, or when the test ends it.
#include <gio/gio.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// GDBus checks incoming calls against this description before on_method or on_property runs, so a
// call with an undeclared name or another signature never reaches them. Both methods take one
// string, which is why on_method can unpack its parameters before looking at the method name.
constexpr const char* kIntrospection = R"xml(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>)xml";

// Grows in order of registration and is read back by on_property. The callbacks run on the main
// loop's thread, so no lock is needed.
std::vector<std::string> items;
GMainLoop* loop = nullptr;

// Makes a JSON string of a NUL-terminated text, which must not be null. A backslash goes before
// each quote and backslash: the three characters a"b come out as "a\"b" with the outer quotes.
std::string quoted(const char* text) {
  std::string out = "\"";
  for (const char* c = text; *c; ++c) {
    if (*c == '"' || *c == '\\') out += '\\';
    out += *c;
  }
  return out + "\"";
}

// The name is the one being watched, the sender's connection name, so a gone line pairs with the
// sender field of an earlier registered line, not with its service field.
void on_vanished(GDBusConnection*, const gchar* name, gpointer) {
  std::printf("{\"gone\": %s}\n", quoted(name).c_str());
  // Output to a pipe is buffered in blocks; without the flush a reader waiting for this line would
  // not see it until much later.
  std::fflush(stdout);
}

void on_method(GDBusConnection* connection, const gchar* sender, const gchar*, const gchar*,
               const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
               gpointer) {
  const gchar* service = nullptr;
  // The & form lends a pointer into parameters: it must not be freed, and it is valid while
  // parameters lives. The list therefore stores its own copy.
  g_variant_get(parameters, "(&s)", &service);
  if (std::string(method) == "RegisterStatusNotifierItem") {
    items.emplace_back(service);
    std::printf("{\"registered\": %s, \"sender\": %s}\n", quoted(service).c_str(),
                quoted(sender).c_str());
    std::fflush(stdout);
    // Watches the caller's connection, so the end of the program is noticed even if it never
    // unregisters. A sender that registers twice is watched twice and yields two gone lines.
    g_bus_watch_name_on_connection(connection, sender, G_BUS_NAME_WATCHER_FLAGS_NONE, nullptr,
                                   on_vanished, nullptr, nullptr);
  }
  // Each call must be answered or the caller waits until its timeout. Null stands for an empty
  // reply, which fits both methods as neither has output arguments; a host registration is just
  // acknowledged.
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* on_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                      const gchar* property, GError**, gpointer) {
  const std::string name = property;
  if (name == "IsStatusNotifierHostRegistered") return g_variant_new_boolean(TRUE);
  if (name == "ProtocolVersion") return g_variant_new_int32(0);
  GVariantBuilder list;
  // The explicit array type lets the builder finish even with no items, when there is no element
  // to take the type from.
  g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
  for (const auto& item : items) g_variant_builder_add(&list, "s", item.c_str());
  return g_variant_builder_end(&list);
}

void on_acquired(GDBusConnection*, const gchar*, gpointer) {
  std::printf("{\"ready\": true}\n");
  std::fflush(stdout);
}

// Also runs when the name is already taken, since main asks not to be queued for it; the program
// then ends without printing a ready line.
void on_lost(GDBusConnection*, const gchar*, gpointer) {
  std::fprintf(stderr, "lost (or never got) org.kde.StatusNotifierWatcher\n");
  g_main_loop_quit(loop);
}

}  // namespace

int main() {
  GError* error = nullptr;
  GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!connection) {
    std::fprintf(stderr, "no session bus: %s\n", error->message);
    return 1;
  }
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  static const GDBusInterfaceVTable vtable{on_method, on_property, nullptr, {}};
  // The object is registered before the name is requested, so a client that reacts to the ready
  // line finds it in place.
  g_dbus_connection_register_object(connection, "/StatusNotifierWatcher", node->interfaces[0],
                                    &vtable, nullptr, nullptr, nullptr);
  // Must be set before the name is requested, because on_lost quits this loop. The callbacks are
  // dispatched once the loop runs.
  loop = g_main_loop_new(nullptr, FALSE);
  g_bus_own_name_on_connection(connection, "org.kde.StatusNotifierWatcher",
                               G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE, on_acquired, on_lost, nullptr,
                               nullptr);
  g_main_loop_run(loop);
  return 0;
}
