// Checks and makers of image resources (webshell::Image, webshell/backend.h). Any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "webshell/backend.h"

namespace webshell::modules {

// Refuses, with a text that gives the size, a side of 0 or beyond kMaxImageSide, and pixels
// beyond kMaxImageBytes. Checked before any pixel is allocated.
std::expected<void, std::string> check_image_size(std::uint64_t width, std::uint64_t height);

// A transparent image of that size, or the refusal of check_image_size.
std::expected<Image, std::string> blank_image(std::uint64_t width, std::uint64_t height);

}  // namespace webshell::modules
