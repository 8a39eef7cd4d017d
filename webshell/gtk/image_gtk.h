// Image decoding with gdk-pixbuf. UI thread only.
#pragma once

#include "webshell/backend.h"

namespace webshell::gtk {

class ImageCodecGtk : public webshell::ImageCodec {
 public:
  std::expected<webshell::Image, std::string> decode(std::span<const std::uint8_t> bytes) override;
};

}  // namespace webshell::gtk
