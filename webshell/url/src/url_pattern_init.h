// Processing a URL pattern dictionary (URLPatternInit): inheriting from its base URL and
// canonicalising each member, for a pattern ("pattern") or for an input to match ("url"). Pure
// function; safe from any thread.
#pragma once

#include <expected>
#include <string>

#include "webshell/url/url_pattern.h"

namespace webshell::url::pattern {

enum class InitType { pattern, url };

// For InitType::url every member of the result is set (absent ones are "").
std::expected<URLPatternInit, std::string> process_init(const URLPatternInit& init, InitType type);

}  // namespace webshell::url::pattern
