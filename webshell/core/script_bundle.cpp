// Fills the bundle's placeholders. Each placeholder is a string literal in bundle.js, so the
// file stays valid script on its own.
#include "core/script_bundle.h"

#include <cstdint>

namespace webshell::bridge {

namespace {

void replace_once(std::string& text, std::string_view placeholder, std::string_view value) {
  const auto at = text.find(placeholder);
  if (at != std::string::npos) text.replace(at, placeholder.size(), value);
}

}  // namespace

std::string bridge_key_text(std::span<const unsigned char, kBridgeKeyBytes> bytes) {
  // Unpadded base64url: 43 characters, each one of A-Z a-z 0-9 - _, which a URL query and a
  // script string literal carry as they are. Shorter than hex, and every request carries it.
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string key;
  key.reserve((bytes.size() * 8 + 5) / 6);
  std::uint32_t bits = 0;
  int held = 0;
  for (const unsigned char b : bytes) {
    bits = (bits << 8) | b;
    held += 8;
    while (held >= 6) {
      held -= 6;
      key += kDigits[(bits >> held) & 0x3F];
    }
  }
  if (held > 0) key += kDigits[(bits << (6 - held)) & 0x3F];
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

}  // namespace webshell::bridge
