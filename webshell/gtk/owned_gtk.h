// Owning handles for GLib and GObject references: the reference is given back when the handle
// goes, on every path out. Plain unique_ptr, so a handle moves but does not copy; use it on the
// thread that may release the object (the UI thread for widgets and WebKit objects).
#pragma once

#include <glib-object.h>

#include <memory>

namespace webshell::gtk {

// Calls `Release` on the pointer; `Release` is g_object_unref, g_bytes_unref, g_free, ...
template <auto Release>
struct ReleaseWith {
  template <typename T>
  void operator()(T* pointer) const {
    Release(pointer);
  }
};

template <typename T, auto Release = g_object_unref>
using Owned = std::unique_ptr<T, ReleaseWith<Release>>;

// Takes over a reference the caller already holds (a "transfer full" result).
template <auto Release = g_object_unref, typename T>
Owned<T, Release> adopt(T* pointer) {
  return Owned<T, Release>(pointer);
}

// A GError that is freed with its handle.
using OwnedError = Owned<GError, g_error_free>;

// Connects `callback` with `data` to `instance`'s `signal` for as long as `owner` lives: the
// connection ends when `owner` is disposed, so a handler whose data `owner` frees (a widget's
// g_object_set_data_full state) is never called with it once freed, whichever of the two goes
// first. What g_signal_connect_object does, for data that is not the owner itself.
inline gulong connect_while_alive(gpointer instance, const char* signal, GCallback callback,
                                  gpointer data, gpointer owner, bool after = false) {
  GClosure* closure = g_cclosure_new(callback, data, nullptr);
  g_object_watch_closure(G_OBJECT(owner), closure);
  return g_signal_connect_closure(instance, signal, closure, after ? TRUE : FALSE);
}

}  // namespace webshell::gtk
