#include "win/window_metrics_win.h"

#include <cmath>

namespace webshell::win {

int physical_pixels(double logical, UINT dpi) {
  return static_cast<int>(std::lround(logical * dpi / kBaseDpi));
}

SIZE physical_size(double width, double height, UINT dpi) {
  return {physical_pixels(width, dpi), physical_pixels(height, dpi)};
}

SIZE window_size_for_client(SIZE client, DWORD style, DWORD ex_style, UINT dpi) {
  RECT rect{0, 0, client.cx, client.cy};
  if (!AdjustWindowRectExForDpi(&rect, style, FALSE, ex_style, dpi))
    AdjustWindowRectEx(&rect, style, FALSE, ex_style);  // a system without per-dpi metrics
  return {rect.right - rect.left, rect.bottom - rect.top};
}

}  // namespace webshell::win
