// JSON text for replies that the command bridge sends to pages: compact, object members in key
// order, long strings copied a word at a time (the usual large reply), and it never throws:
// text that is not valid UTF-8 is written with U+FFFD in place of the bad bytes. Pure
// functions; any thread.
#pragma once

#include <string>
#include <string_view>

#include "webshell/json.h"

namespace webshell {

std::string json_text(const Json& value);
// `text` as one JSON string literal.
std::string json_string_text(std::string_view text);
// `text` when it is valid UTF-8, else a copy with U+FFFD for every ill-formed sequence.
std::string valid_utf8(std::string text);
inline std::string valid_utf8(std::string_view text) { return valid_utf8(std::string(text)); }
inline std::string valid_utf8(const char* text) { return valid_utf8(std::string(text)); }

}  // namespace webshell
