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

}  // namespace webshell::gtk
