#include "gtk/owned_gtk.h"

#include <gtest/gtest.h>

namespace webshell::gtk {
namespace {

void count_call(GObject*, GParamSpec*, gpointer data) { ++*static_cast<int*>(data); }

// Any GObject emits "notify" for a property change; g_object_notify_by_pspec needs a property,
// so the emission is asked for by signal name.
void emit_notify(GObject* instance) { g_signal_emit_by_name(instance, "notify", nullptr); }

// The handler runs while its owner lives and never after, whether the owner goes before the
// emitter or the emitter goes first (then the owner's end must not touch the gone handler).
TEST(ConnectWhileAlive, EndsWithItsOwner) {
  int calls = 0;
  auto instance = adopt(static_cast<GObject*>(g_object_new(G_TYPE_OBJECT, nullptr)));
  auto owner = adopt(static_cast<GObject*>(g_object_new(G_TYPE_OBJECT, nullptr)));
  const gulong id =
      connect_while_alive(instance.get(), "notify", G_CALLBACK(count_call), &calls, owner.get());
  emit_notify(instance.get());
  EXPECT_EQ(calls, 1);
  owner.reset();
  EXPECT_FALSE(g_signal_handler_is_connected(instance.get(), id));
  emit_notify(instance.get());
  EXPECT_EQ(calls, 1);

  auto second = adopt(static_cast<GObject*>(g_object_new(G_TYPE_OBJECT, nullptr)));
  connect_while_alive(instance.get(), "notify", G_CALLBACK(count_call), &calls, second.get(),
                      /*after=*/true);
  emit_notify(instance.get());
  EXPECT_EQ(calls, 2);
  instance.reset();
  second.reset();  // no warning, no crash: the handler went with its emitter
}

}  // namespace
}  // namespace webshell::gtk
