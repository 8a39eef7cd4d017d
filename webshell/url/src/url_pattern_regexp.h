// A component's regular expression: the ECMAScript ("v" flag) source that the URL pattern
// generator writes, translated to PCRE2 and compiled once. Matching never compiles anything.
// A compiled Regexp is immutable; match() is safe from any thread (each thread keeps its own
// match buffer).
//
// What the translation keeps exact: literals, ".", "^", "$", alternation, groups (capturing,
// non-capturing, named, lookahead, lookbehind), greedy and lazy quantifiers (with ECMAScript's
// rule that an iteration matching the empty string fails), back-references (also \k<name>), the
// escapes \d \D \w \W \s \S \b \B \0 \cX \xHH \uHHHH \u{H...} \f \n \r \t \v, identity escapes,
// \p{...}/\P{...} of code-point properties (General_Category, Script, Script_Extensions and the
// binary properties ECMAScript lists), character classes with nesting, ranges, union,
// intersection (&&) and subtraction (--), the modifiers (?ims-ims:...), and "ignoreCase" by
// simple case folding (classes are folded here and matched case-sensitively).
//
// What PCRE2 10.42 cannot express, and which therefore fails with an error (never a match that
// ECMAScript would not make):
//   - class strings: \q{...} and the properties of strings (RGI_Emoji, Basic_Emoji,
//     Emoji_Keycap_Sequence, RGI_Emoji_Flag_Sequence, RGI_Emoji_Modifier_Sequence,
//     RGI_Emoji_Tag_Sequence, RGI_Emoji_ZWJ_Sequence), which match sequences, not code points;
//   - lookbehind assertions whose length is not fixed (PCRE2 before 10.43), and capturing
//     groups or back-references inside a lookbehind (ECMAScript matches lookbehinds right to
//     left, PCRE2 left to right, so captures could differ);
//   - repetition counts above 65535.
// ECMAScript syntax errors fail as errors too, and so do duplicate group names (which recent
// ECMAScript allows in separate alternatives). Unicode properties and case folding come from
// ICU 72 (Unicode 15.0), which may be older than a browser's tables.
// A match that exceeds PCRE2's match or depth limit counts as no match.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace webshell::url::pattern {

struct TranslatedRegexp {
  std::string pcre2_pattern;
  // The numbers of the unnamed capturing groups (a component's groups); named groups written
  // inside a regexp group are captured too but are not among them.
  std::vector<std::uint32_t> generated_groups;
};

// Translates ECMAScript regular-expression source (v flag, optionally i) to a PCRE2 pattern.
std::expected<TranslatedRegexp, std::string> translate_regexp(std::string_view source,
                                                              bool ignore_case);

class Regexp {
 public:
  static std::expected<Regexp, std::string> compile(std::string_view ecmascript_source,
                                                    bool ignore_case);

  // Whole-text match (the source is anchored). When `groups` is given, it receives the unnamed
  // capturing groups in order (nullopt for a group that took no part in the match).
  bool match(std::string_view subject,
             std::vector<std::optional<std::string>>* groups = nullptr) const;

  std::size_t capture_count() const { return captures_; }

 private:
  struct Code;
  std::shared_ptr<const Code> code_;
  std::size_t captures_ = 0;
  std::vector<std::uint32_t> groups_;
};

}  // namespace webshell::url::pattern
