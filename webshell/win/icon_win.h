// Window icons: the executable's icon group, or an icon made from straight RGBA pixels (the
// configuration's default window icon) where the executable has none. UI thread.
#pragma once

#include <windows.h>

#include <cstdint>
#include <span>

namespace webshell::win {

// The icon group 32512 of the executable at `side_x` x `side_y`, or nullptr without one.
// Shared: never destroyed.
HICON icon_from_group(int side_x, int side_y);

// An icon of `side` x `side` pixels from straight RGBA, rows top to bottom; nullptr when the
// pixels are not side * side * 4 bytes or the system cannot make it. The caller destroys it
// (DestroyIcon).
HICON icon_from_rgba(std::span<const std::uint8_t> rgba, int side);

}  // namespace webshell::win
