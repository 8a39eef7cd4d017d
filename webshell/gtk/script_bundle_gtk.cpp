// Fills the bundle's placeholders. Each placeholder is a string literal in bundle.js, so the
// file stays valid script on its own.
#include "gtk/script_bundle_gtk.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace webshell::gtk {

namespace {

void replace_once(std::string& text, std::string_view placeholder, std::string_view value) {
  const auto at = text.find(placeholder);
  if (at != std::string::npos) text.replace(at, placeholder.size(), value);
}

}  // namespace

std::expected<std::string, std::string> make_bridge_key() {
  std::array<unsigned char, 32> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t n = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(std::string("cannot draw the bridge key: ") + std::strerror(errno));
    }
    filled += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  for (unsigned char b : bytes) {
    key += kHex[b >> 4];
    key += kHex[b & 0xF];
  }
  return key;
}

std::string script_bundle_text(std::string_view key, std::string_view call_url,
                               bool freeze_prototype) {
  std::string text(kScriptBundle);
  replace_once(text, "@BRIDGE_KEY@", key);
  replace_once(text, "@CALL_URL@", call_url);
  replace_once(text, "@FREEZE_PROTOTYPE@", freeze_prototype ? "true" : "false");
  return text;
}

}  // namespace webshell::gtk
