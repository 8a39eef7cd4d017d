// Glob patterns on labels: "*" any run of characters, "?" one character, "[...]" a character
// class ("[!...]" or "[^...]" negated, "a-z" ranges, "\" escapes the next character). Matched
// against the whole text, byte for byte on UTF-8 code points. Compiled once; const members are
// safe from any thread.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace webshell::url {

class Glob {
 public:
  static std::expected<Glob, std::string> compile(std::string_view pattern);
  bool matches(std::string_view text) const;
  const std::string& pattern() const { return pattern_; }

 private:
  struct Piece;
  std::string pattern_;
  std::vector<std::string> pieces_;  // representation is the implementer's
};

}  // namespace webshell::url
