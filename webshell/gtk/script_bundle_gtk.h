// The script interface bundle as the shell injects it: the embedded bundle with this
// process's bridge key, the call scheme's address and the prototype switch filled in.
// Pure functions; any thread.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace webshell::gtk {

extern const std::string_view kScriptBundle;  // webshell/js/bundle.js, embedded by the build

// 256 random bits from getrandom(2), as 43 characters of unpadded base64url.
std::expected<std::string, std::string> make_bridge_key();

std::string script_bundle_text(std::string_view key, std::string_view call_url,
                               bool freeze_prototype);

}  // namespace webshell::gtk
