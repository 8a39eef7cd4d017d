// Glob patterns on labels: "*" any run of characters, "?" one character, "[...]" a character
// class ("[!...]" or "[^...]" negated, "a-z" ranges, a "]" right after the opening "[" or "[!"
// is literal), "\" escapes the next character anywhere. Matched against the whole text, code
// point by code point (text that is not valid UTF-8 reads each bad byte as U+FFFD). Compiled
// once; a Glob is immutable and its const members are safe from any thread.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace webshell::url {

class Glob {
 public:
  // Fails on an unterminated "[", a reversed range ("z-a") or a trailing "\".
  static std::expected<Glob, std::string> compile(std::string_view pattern);
  bool matches(std::string_view text) const;
  const std::string& pattern() const { return pattern_; }

 private:
  struct Piece {
    enum class Kind { literal, any_one, any_run, set } kind = Kind::literal;
    char32_t code_point = 0;                            // literal
    bool negated = false;                               // set
    std::vector<std::pair<char32_t, char32_t>> ranges;  // set, inclusive
    bool accepts(char32_t c) const;
  };
  std::string pattern_;
  std::vector<Piece> pieces_;
};

}  // namespace webshell::url
