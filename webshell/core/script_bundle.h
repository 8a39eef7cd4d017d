// The script interface bundle as a backend injects it: the embedded bundle with this process's
// bridge key, the call scheme's address and the prototype switch filled in, and the key's
// text made from random bytes that the backend draws from its system. Pure functions; any
// thread.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace webshell::bridge {

extern const std::string_view kScriptBundle;  // webshell/js/bundle.js, embedded by the build

// The bridge key carries this many random bytes (256 bits).
inline constexpr std::size_t kBridgeKeyBytes = 32;

// `bytes` as 43 characters of unpadded base64url.
std::string bridge_key_text(std::span<const unsigned char, kBridgeKeyBytes> bytes);

std::string script_bundle_text(std::string_view key, std::string_view call_url,
                               bool freeze_prototype);

}  // namespace webshell::bridge
