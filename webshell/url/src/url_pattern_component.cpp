// Compiling a URL pattern component: parse, generate, compile once.
#include "url_pattern_component.h"

#include <array>

namespace webshell::url::pattern {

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
  bool all_fixed = true;
  for (const Part& part : *parts) {
    if (part.type == PartType::regexp) c.has_regexp_groups = true;
    if (part.type != PartType::fixed_text || part.modifier != PartModifier::none) {
      all_fixed = false;
    } else {
      c.exact += part.value;
    }
  }
  const bool lone_wildcard = parts->size() == 1 && (*parts)[0].type == PartType::full_wildcard &&
                             (*parts)[0].modifier == PartModifier::none &&
                             (*parts)[0].prefix.empty() && (*parts)[0].suffix.empty();
  if (lone_wildcard) {
    c.shape = Component::Shape::any;
  } else if (all_fixed && !options.ignore_case) {
    c.shape = Component::Shape::exact;
  } else {
    c.exact.clear();
  }
  return c;
}

bool protocol_component_matches_special_scheme(const Component& protocol) {
  static constexpr std::array<std::string_view, 6> kSpecial = {"ftp",   "file", "http",
                                                               "https", "ws",   "wss"};
  for (std::string_view scheme : kSpecial) {
    if (protocol.regexp.match(scheme)) return true;
  }
  return false;
}

}  // namespace webshell::url::pattern
