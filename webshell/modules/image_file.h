// Reading an encoded image file for the image and tray modules. UI thread (it reads a local
// file of at most kMaxEncodedImageBytes).
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace webshell::modules {

// The whole of a regular file of at most kMaxEncodedImageBytes; refused, with a text naming
// the path, when it cannot be opened, is no regular file (a FIFO never blocks the caller),
// or is larger.
std::expected<std::vector<std::uint8_t>, std::string> read_image_file(const std::string& path);

}  // namespace webshell::modules
