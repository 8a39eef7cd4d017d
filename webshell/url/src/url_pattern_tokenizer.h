// The URL pattern tokenizer: splits a pattern text into the tokens that the pattern parser and
// the constructor-string parser read. Pure functions; safe from any thread.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace webshell::url::pattern {

enum class TokenType {
  open,            // "{"
  close,           // "}"
  regexp,          // "(...)", value without the parentheses
  name,            // ":name", value without the colon
  character,       // any other code point
  escaped_char,    // "\x", value without the backslash
  other_modifier,  // "?" or "+"
  asterisk,        // "*"
  end,
  invalid_char,  // only under the lenient policy
};

struct Token {
  TokenType type = TokenType::end;
  std::size_t index = 0;  // code point index of the token in the input
  std::u32string value;
};

enum class TokenizePolicy { strict, lenient };

bool is_valid_name_code_point(char32_t c, bool first);

std::expected<std::vector<Token>, std::string> tokenize(std::u32string_view input,
                                                        TokenizePolicy policy);

}  // namespace webshell::url::pattern
