// Decoding of encoded images (PNG, JPEG, GIF, BMP, ICO, WebP, TIFF) into image resources; the
// backend implements it. UI thread only.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "modules/image.h"

namespace webshell::modules {

class ImageCodec {
 public:
  virtual ~ImageCodec() = default;
  // The pixels of one encoded image. Refused with a text that says why: the bytes are no
  // image, the format is not one of the above, the image is damaged, or its size fails
  // check_image_size (known from the header, before the pixels are allocated).
  virtual std::expected<Image, std::string> decode(std::span<const std::uint8_t> bytes) = 0;
};

}  // namespace webshell::modules
