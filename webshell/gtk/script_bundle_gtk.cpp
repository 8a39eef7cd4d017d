/*
 * Fills a fixed-size buffer from the kernel's random source and answers it as text, or an error
 * text when the draw fails.
 */
#include "gtk/script_bundle_gtk.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace webshell::gtk {

std::expected<std::string, std::string> make_bridge_key() {
  std::array<unsigned char, bridge::kBridgeKeyBytes> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    // A draw may return fewer bytes than asked, so each pass requests just the missing rest.
    const ssize_t n = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(std::string("cannot draw the bridge key: ") + std::strerror(errno));
    }
    filled += static_cast<std::size_t>(n);
  }
  return bridge::bridge_key_text(bytes);
}

}  // namespace webshell::gtk
