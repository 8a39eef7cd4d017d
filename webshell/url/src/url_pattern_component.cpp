// Compiling a URL pattern component: parse, generate, compile once.
#include "url_pattern_component.h"

#include <array>

namespace webshell::url::pattern {

namespace {

// Compiles one component's pattern text into a regular expression plus, where possible, a shape
// that Component::test() can check by comparing strings. compile_component() parses the text into
// parts, generates both the regular expression and the normalised pattern from them, and then
// classifies the parts with the two predicates here. A shape must accept exactly what the regular
// expression accepts, which is why wildcard shapes also rule out line terminators.
bool is_lone_wildcard(const Part& part) {
  return part.type == PartType::full_wildcard && part.modifier == PartModifier::none &&
         part.prefix.empty() && part.suffix.empty();
}
// Text with a modifier, such as an optional group, can match in more than one way and so does not
// count as plain.
bool is_plain_text(const Part& part) {
  return part.type == PartType::fixed_text && part.modifier == PartModifier::none;
}

}  // namespace

// Works on UTF-8 bytes; the bound on i + 2 keeps a sequence cut off at the end from being read
// past.
bool free_of_line_terminators(std::string_view value) {
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '\n' || c == '\r') return false;
    // U+2028 and U+2029: E2 80 A8 / E2 80 A9.
    if (c == '\xE2' && i + 2 < value.size() && value[i + 1] == '\x80' &&
        (value[i + 2] == '\xA8' || value[i + 2] == '\xA9')) {
      return false;
    }
  }
  return true;
}

std::expected<Component, std::string> compile_component(std::string_view input,
                                                        const EncodingCallback& encode,
                                                        const PatternOptions& options) {
  if (input.size() > kMaxPatternLength) return std::unexpected("pattern too long");
  auto parts = parse_pattern_string(input, options, encode);
  if (!parts) return std::unexpected(std::move(parts.error()));
  GeneratedRegexp generated = generate_regexp(*parts, options);
  auto regexp = Regexp::compile(generated.source, options.ignore_case);
  if (!regexp) return std::unexpected(std::move(regexp.error()));
  Component c;
  c.pattern = generate_pattern_string(*parts, options);
  c.regexp = std::move(*regexp);
  c.group_names = std::move(generated.names);
  // exact collects the fixed text on the way and is meaningful only if one of the shapes below is
  // chosen. With no parts at all, all_fixed stays true and the component matches just the empty
  // string.
  bool all_fixed = true;
  for (const Part& part : *parts) {
    if (part.type == PartType::regexp) c.has_regexp_groups = true;
    if (!is_plain_text(part)) {
      all_fixed = false;
    } else {
      c.exact += part.value;
    }
  }
  const auto& p = *parts;
  // Letter case does not matter for a lone "*", so this shape is allowed even with ignore_case.
  // The others compare bytes and must leave case-insensitive matching to the regular expression.
  if (p.size() == 1 && is_lone_wildcard(p[0])) {
    c.shape = Component::Shape::any;
  } else if (all_fixed && !options.ignore_case) {
    c.shape = Component::Shape::exact;
  } else if (!options.ignore_case && p.size() == 2 && is_plain_text(p[0]) &&
             is_lone_wildcard(p[1])) {
    c.shape = Component::Shape::prefix;
  } else if (!options.ignore_case && p.size() == 2 && is_lone_wildcard(p[0]) &&
             is_plain_text(p[1])) {
    c.shape = Component::Shape::suffix;
  } else {
    // Drops the collected text, since shape keeps its default, regexp, which does not use it.
    c.exact.clear();
  }
  return c;
}

bool protocol_component_matches_special_scheme(const Component& protocol) {
  static constexpr std::array<std::string_view, 6> kSpecial = {"ftp",   "file", "http",
                                                               "https", "ws",   "wss"};
  for (std::string_view scheme : kSpecial) {
    // Asks the compiled pattern about each scheme, so "http{s}?" and "*" count as special while
    // "data" does not.
    if (protocol.regexp.match(scheme)) return true;
  }
  return false;
}

}  // namespace webshell::url::pattern
