// Size limits of image resources.
#include "modules/image.h"

namespace webshell::modules {

// Bounds the sides and the RGBA byte count of an image, and builds a zero-filled one only once
// those bounds hold, so blank_image never allocates for a refused size.
std::expected<void, std::string> check_image_size(std::uint64_t width, std::uint64_t height) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  if (width == 0 || height == 0) return std::unexpected("an image of " + size + " has no pixels");
  if (width > kMaxImageSide || height > kMaxImageSide)
    return std::unexpected("an image of " + size + " is too large: no side may exceed " +
                           std::to_string(kMaxImageSide) + " pixels");
  // Both sides are at most 2^14 here, so the product cannot overflow.
  if (width * height * 4 > kMaxImageBytes)
    return std::unexpected("an image of " + size +
                           " is too large: its pixels would take more than " +
                           std::to_string(kMaxImageBytes >> 20) + " MiB");
  return {};
}

std::expected<Image, std::string> blank_image(std::uint64_t width, std::uint64_t height) {
  if (auto fits = check_image_size(width, height); !fits) return std::unexpected(fits.error());
  Image image;
  // The narrowing loses nothing: check_image_size has already held both sides to kMaxImageSide.
  image.width = static_cast<std::uint32_t>(width);
  image.height = static_cast<std::uint32_t>(height);
  // Four bytes a pixel, alpha included, so filling with 0 gives full transparency; a 2x3 image
  // gets 24 bytes.
  image.rgba.assign(static_cast<std::size_t>(width * height * 4), 0);
  return image;
}

}  // namespace webshell::modules
