// Pointers that Win32 hands over in integers: a message's LPARAM, a window's user data, a
// system colour as a brush. One place for the casts. Any thread.
#pragma once

#include <windows.h>

namespace webshell::win {

template <typename T>
T* pointer_param(LPARAM value) {
  return reinterpret_cast<T*>(value);  // NOLINT(performance-no-int-to-ptr): Win32's convention
}

template <typename T>
T* window_data(HWND window) {
  return reinterpret_cast<T*>(  // NOLINT(performance-no-int-to-ptr): Win32's convention
      GetWindowLongPtrW(window, GWLP_USERDATA));
}

inline HBRUSH system_colour_brush(int colour) {
  // NOLINTNEXTLINE(performance-no-int-to-ptr): a colour index + 1 stands for its brush
  return reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(colour + 1));
}

}  // namespace webshell::win
