// The constructor-string parser of URL patterns: splits "https://*.example.com/:id?q#h" into
// its component pattern texts (the dictionary form). Pure function; safe from any thread.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "webshell/url/url_pattern.h"

namespace webshell::url::pattern {

std::expected<URLPatternInit, std::string> parse_constructor_string(std::string_view input);

}  // namespace webshell::url::pattern
