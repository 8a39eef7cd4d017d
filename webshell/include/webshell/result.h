// The answer of one page call: a JSON value that resolves the page's promise, or a text
// that rejects it (sent to the page as a JSON string). Plain value type; any thread.
#pragma once

#include <expected>
#include <string>

#include "webshell/json.h"

namespace webshell {

using CommandResult = std::expected<Json, std::string>;

}  // namespace webshell
