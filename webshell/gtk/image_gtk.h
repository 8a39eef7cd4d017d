// Image decoding with gdk-pixbuf. UI thread only.
#pragma once

#include "modules/image_codec.h"

namespace webshell::gtk {

class ImageCodecGtk : public modules::ImageCodec {
 public:
  std::expected<modules::Image, std::string> decode(std::span<const std::uint8_t> bytes) override;
};

}  // namespace webshell::gtk
