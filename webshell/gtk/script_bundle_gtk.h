// The bridge key drawn from the kernel's random source, and the bundle that carries it
// (core/script_bundle.h). Any thread.
#pragma once

#include <expected>
#include <string>

#include "core/script_bundle.h"

namespace webshell::gtk {

using bridge::script_bundle_text;

// 256 random bits from getrandom(2), as 43 characters of unpadded base64url.
std::expected<std::string, std::string> make_bridge_key();

}  // namespace webshell::gtk
