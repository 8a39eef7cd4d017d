// Logical (96 dpi) window sizes turned into the physical pixels of a monitor's dpi, and a
// client area's size into the size of the window around it. Pure functions; any thread.
#pragma once

#include <windows.h>

namespace webshell::win {

inline constexpr UINT kBaseDpi = 96;  // the dpi at which one logical pixel is one pixel

// `logical` pixels at `dpi`, rounded to the nearest pixel.
int physical_pixels(double logical, UINT dpi);

// The physical size of a client area of `width` x `height` logical pixels at `dpi`.
SIZE physical_size(double width, double height, UINT dpi);

// The outer size of a window of `style` and `ex_style` (without a menu) whose client area is
// `client` at `dpi`: the frame and caption as the system draws them at that dpi added.
SIZE window_size_for_client(SIZE client, DWORD style, DWORD ex_style, UINT dpi);

}  // namespace webshell::win
