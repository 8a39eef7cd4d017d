// One compiled URL pattern component (protocol, hostname, pathname, ...): its normalised pattern
// text, its regular expression and group names, and a shortcut for the common shapes ("*" and
// plain text) that test() takes without running the regular expression. Immutable once built;
// safe from any thread.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "url_pattern_parser.h"
#include "url_pattern_regexp.h"

namespace webshell::url::pattern {

// Longest text accepted for a pattern or one of its components, in bytes. Longer ones fail
// with an error rather than making the regular-expression engine work on megabytes.
inline constexpr std::size_t kMaxPatternLength = std::size_t{64} * 1024;

// True when a value holds none of ECMAScript's line terminators (which "." does not match).
bool free_of_line_terminators(std::string_view value);

struct Component {
  // any: "*"; exact: plain text; prefix: text then "*"; suffix: "*" then text; else regexp.
  enum class Shape { any, exact, prefix, suffix, regexp };

  std::string pattern;
  Regexp regexp;
  std::vector<std::string> group_names;
  bool has_regexp_groups = false;
  Shape shape = Shape::regexp;
  std::string exact;  // the text of an exact, prefix or suffix component

  bool test(std::string_view value) const {
    switch (shape) {
      case Shape::any:
        return free_of_line_terminators(value);
      case Shape::exact:
        return value == exact;
      case Shape::prefix:
        return value.starts_with(exact) && free_of_line_terminators(value);
      case Shape::suffix:
        return value.ends_with(exact) && free_of_line_terminators(value);
      case Shape::regexp:
        break;
    }
    return regexp.match(value);
  }
};

std::expected<Component, std::string> compile_component(std::string_view input,
                                                        const EncodingCallback& encode,
                                                        const PatternOptions& options);

bool protocol_component_matches_special_scheme(const Component& protocol);

}  // namespace webshell::url::pattern
