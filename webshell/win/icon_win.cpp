#include "win/icon_win.h"

#include <cstring>

namespace webshell::win {

HICON icon_from_group(int side_x, int side_y) {
  constexpr WORD kGroup = 32512;  // the icon group that the resource script compiles in
  return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kGroup),
                                       IMAGE_ICON, side_x, side_y, LR_DEFAULTCOLOR | LR_SHARED));
}

HICON icon_from_rgba(std::span<const std::uint8_t> rgba, int side) {
  if (side <= 0 || rgba.size() != static_cast<std::size_t>(side) * side * 4) return nullptr;
  // A top-down 32-bit DIB with straight alpha, as icons hold it: blue, green, red, alpha.
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof header;
  header.bV5Width = side;
  header.bV5Height = -side;
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP colour = CreateDIBSection(screen, reinterpret_cast<const BITMAPINFO*>(&header),
                                    DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (!colour || !bits) {
    if (colour) DeleteObject(colour);
    return nullptr;
  }
  auto* out = static_cast<std::uint8_t*>(bits);
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    out[i] = rgba[i + 2];
    out[i + 1] = rgba[i + 1];
    out[i + 2] = rgba[i];
    out[i + 3] = rgba[i + 3];
  }
  // The alpha channel decides; the mask only has to exist.
  HBITMAP mask = CreateBitmap(side, side, 1, 1, nullptr);
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmMask = mask;
  info.hbmColor = colour;
  HICON icon = mask ? CreateIconIndirect(&info) : nullptr;
  if (mask) DeleteObject(mask);
  DeleteObject(colour);
  return icon;
}

}  // namespace webshell::win
