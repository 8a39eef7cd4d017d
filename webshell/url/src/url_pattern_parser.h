// The URL pattern parser: a component's pattern text becomes a list of parts, from which the
// regular expression (ECMAScript syntax) and the normalised pattern text are generated. Pure
// functions; safe from any thread.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace webshell::url::pattern {

enum class PartType { fixed_text, regexp, segment_wildcard, full_wildcard };
enum class PartModifier { none, optional, zero_or_more, one_or_more };

struct Part {
  PartType type = PartType::fixed_text;
  std::string value;  // fixed text, or the regexp of a regexp part
  PartModifier modifier = PartModifier::none;
  std::string name;
  std::string prefix;
  std::string suffix;
};

// Per-component options: the delimiter ends a segment wildcard; the prefix is what a named group
// may take in front of it ("/" in paths).
struct PatternOptions {
  std::string delimiter;  // "" or one code point
  std::string prefix;     // "" or one code point
  bool ignore_case = false;
};

inline PatternOptions default_options() { return {}; }
inline PatternOptions hostname_options() { return {".", "", false}; }
inline PatternOptions pathname_options() { return {"/", "/", false}; }

// Canonicalises a piece of fixed text of a component, or fails with a TypeError-like text.
using EncodingCallback = std::function<std::expected<std::string, std::string>(std::string_view)>;

std::expected<std::vector<Part>, std::string> parse_pattern_string(std::string_view input,
                                                                   const PatternOptions& options,
                                                                   const EncodingCallback& encode);

struct GeneratedRegexp {
  std::string source;  // ECMAScript regular expression, anchored with ^ and $
  std::vector<std::string> names;
};
GeneratedRegexp generate_regexp(const std::vector<Part>& parts, const PatternOptions& options);
std::string generate_pattern_string(const std::vector<Part>& parts, const PatternOptions& options);

std::string escape_pattern_string(std::string_view input);
std::string escape_regexp_string(std::string_view input);

}  // namespace webshell::url::pattern
