// Image decoding with gdk-pixbuf, and image resources as pixbufs for menus and tray icons.
// UI thread only.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <vector>

#include "gtk/owned_gtk.h"
#include "webshell/backend.h"

namespace webshell::gtk {

// The image as a pixbuf of its own, scaled (bilinear, keeping its shape) so that its longer
// side is `longest_side`; null when gdk-pixbuf cannot hold it.
Owned<GdkPixbuf> scaled_pixbuf(const webshell::Image& image, int longest_side);

// The window icon of the configuration (32 x 32 RGBA, Config::default_icon_rgba) as a
// pixbuf; null when the bytes are not that size.
Owned<GdkPixbuf> default_icon_pixbuf(const std::vector<std::uint8_t>& rgba);

class ImageCodecGtk : public webshell::ImageCodec {
 public:
  std::expected<webshell::Image, std::string> decode(std::span<const std::uint8_t> bytes) override;
};

}  // namespace webshell::gtk
