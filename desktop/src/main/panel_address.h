// The panel address: the page that the main window loads, fixed when the executable is built.
// Pure; any thread.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "webshell/window_url.h"

namespace orlix {

// The address this executable was built with (ORLIX_PANEL_URL). Each executable defines it in
// a source file that orlix_add_shell() generates, so test builds can carry other addresses.
extern const std::string_view kPanelAddress;

// The local page shown when the panel address is not a web address.
inline constexpr std::string_view kFallbackPage = "index.html";

// An address whose first four bytes are exactly "http" is parsed as a URL and loaded as parsed
// (normalised); a parse failure answers the parser's error text. Anything else (shorter, empty,
// "HTTP" in capitals, another scheme) loads the fallback page.
std::expected<webshell::WindowUrl, std::string> resolve_panel_address(std::string_view address);

}  // namespace orlix
