// An image resource as pages hold it: straight (not premultiplied) RGBA, 8 bits per channel,
// rows top to bottom without padding. Plain value type; any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace webshell::modules {

// No image side beyond this, and no image whose pixels take more than kMaxImageBytes.
inline constexpr std::uint64_t kMaxImageSide = 16384;
inline constexpr std::uint64_t kMaxImageBytes = std::uint64_t{256} << 20;
// The pixels go back to a page as a JSON array of numbers, which costs some twenty times
// their size while the answer is made; larger images can be made and used, not read back.
inline constexpr std::uint64_t kMaxReadableImageBytes = std::uint64_t{16} << 20;
// Encoded images (bytes from a page or a file) are refused beyond this.
inline constexpr std::uint64_t kMaxEncodedImageBytes = std::uint64_t{64} << 20;

struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4
};

// Refuses, with a text that gives the size, a side of 0 or beyond kMaxImageSide, and pixels
// beyond kMaxImageBytes. Checked before any pixel is allocated.
std::expected<void, std::string> check_image_size(std::uint64_t width, std::uint64_t height);

// A transparent image of that size, or the refusal of check_image_size.
std::expected<Image, std::string> blank_image(std::uint64_t width, std::uint64_t height);

}  // namespace webshell::modules
