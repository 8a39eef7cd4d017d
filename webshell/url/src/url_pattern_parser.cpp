// The pattern parser and the two generators (regular expression, pattern text) of the URL
// Pattern Standard.
#include "url_pattern_parser.h"

#include <unordered_set>

#include "url_pattern_tokenizer.h"
#include "webshell/text.h"

namespace webshell::url::pattern {

namespace {

// Turns pattern text into a list of parts and turns such a list back into a regular expression or
// normalised pattern text. parse_pattern_string() tokenizes the input and hands the tokens to a
// PatternParser, which gathers literal text in a buffer and flushes it as one part whenever a
// group begins or the input ends. The two generators walk the finished parts in order and must be
// given the same options as the parser, because delimiter and prefix are not stored in the parts.
constexpr std::string_view kFullWildcard = ".*";

std::string segment_wildcard(const PatternOptions& options) {
  // Lazy, and stops at the delimiter: "/" gives "[^\/]+?". An empty delimiter gives "[^]+?", which
  // relies on ECMAScript reading "[^]" as any character.
  return "[^" + escape_regexp_string(options.delimiter) + "]+?";
}

std::string_view modifier_text(PartModifier modifier) {
  switch (modifier) {
    case PartModifier::optional:
      return "?";
    case PartModifier::zero_or_more:
      return "*";
    case PartModifier::one_or_more:
      return "+";
    case PartModifier::none:
      break;
  }
  return "";
}

// Groups without a name are numbered by the parser, so a leading digit marks a generated name and
// anything else a name written in the pattern.
bool starts_with_digit(std::string_view s) { return !s.empty() && s[0] >= '0' && s[0] <= '9'; }

// Good for one run(), which moves the parts out. The options and the callback are held by
// reference and must outlive the object. Token pointers stay valid during the run because tokens_
// is not changed after construction.
class PatternParser {
 public:
  PatternParser(std::vector<Token> tokens, const PatternOptions& options,
                const EncodingCallback& encode)
      : tokens_(std::move(tokens)),
        options_(options),
        encode_(encode),
        segment_wildcard_(segment_wildcard(options)) {}

  std::expected<std::vector<Part>, std::string> run() {
    while (index_ < tokens_.size()) {
      // A character is taken first because it may be the prefix of the group after it. In a path,
      // "/:id" makes "/" the prefix of id; in "a:id" the "a" is not the option's prefix, so it
      // goes to the pending text instead.
      const Token* char_token = try_consume(TokenType::character);
      const Token* name_token = try_consume(TokenType::name);
      const Token* regexp_or_wildcard = try_consume_regexp_or_wildcard(name_token);
      if (name_token || regexp_or_wildcard) {
        std::string prefix = char_token ? text::encoded_utf8(char_token->value) : std::string();
        if (!prefix.empty() && prefix != options_.prefix) {
          pending_ += prefix;
          prefix.clear();
        }
        if (!flush_pending()) return std::unexpected(error_);
        const Token* modifier = try_consume_modifier();
        if (!add_part(prefix, name_token, regexp_or_wildcard, "", modifier)) {
          return std::unexpected(error_);
        }
        continue;
      }
      const Token* fixed = char_token ? char_token : try_consume(TokenType::escaped_char);
      if (fixed) {
        pending_ += text::encoded_utf8(fixed->value);
        continue;
      }
      if (try_consume(TokenType::open)) {
        // Braces hold text, at most one group, then text. Without a group the first consume_text()
        // takes everything, so "{ab}?" arrives as the prefix "ab" with an empty suffix.
        std::string prefix = consume_text();
        const Token* name = try_consume(TokenType::name);
        const Token* re = try_consume_regexp_or_wildcard(name);
        std::string suffix = consume_text();
        if (!try_consume(TokenType::close)) return std::unexpected(unexpected_token());
        const Token* modifier = try_consume_modifier();
        if (!add_part(prefix, name, re, suffix, modifier)) return std::unexpected(error_);
        continue;
      }
      if (!flush_pending()) return std::unexpected(error_);
      if (!try_consume(TokenType::end)) return std::unexpected(unexpected_token());
    }
    return std::move(parts_);
  }

 private:
  std::string unexpected_token() const {
    const std::size_t at = index_ < tokens_.size() ? tokens_[index_].index : 0;
    return "invalid pattern: unexpected token at position " + std::to_string(at);
  }

  const Token* try_consume(TokenType type) {
    if (index_ >= tokens_.size() || tokens_[index_].type != type) return nullptr;
    return &tokens_[index_++];
  }
  const Token* try_consume_modifier() {
    const Token* t = try_consume(TokenType::other_modifier);
    return t ? t : try_consume(TokenType::asterisk);
  }
  const Token* try_consume_regexp_or_wildcard(const Token* name_token) {
    const Token* t = try_consume(TokenType::regexp);
    // After a name the asterisk is left for try_consume_modifier(): ":id*" is a repeated group,
    // while a "*" with no name before it is a wildcard.
    if (!name_token && !t) t = try_consume(TokenType::asterisk);
    return t;
  }
  std::string consume_text() {
    std::string result;
    for (;;) {
      const Token* t = try_consume(TokenType::character);
      if (!t) t = try_consume(TokenType::escaped_char);
      if (!t) break;
      result += text::encoded_utf8(t->value);
    }
    return result;
  }

  bool encode(std::string_view value, std::string& out) {
    auto r = encode_(value);
    if (!r) {
      error_ = std::move(r.error());
      return false;
    }
    out = std::move(*r);
    return true;
  }

  // Encodes the gathered text in one call, so that the callback sees a whole run such as "abc" and
  // not single characters. Empty text adds no part.
  bool flush_pending() {
    if (pending_.empty()) return true;
    Part part;
    if (!encode(pending_, part.value)) return false;
    pending_.clear();
    parts_.push_back(std::move(part));
    return true;
  }

  bool add_part(const std::string& prefix, const Token* name_token, const Token* re,
                const std::string& suffix, const Token* modifier_token) {
    PartModifier modifier = PartModifier::none;
    if (modifier_token) {
      const char32_t m = modifier_token->value.empty() ? 0 : modifier_token->value[0];
      modifier = m == U'?'   ? PartModifier::optional
                 : m == U'*' ? PartModifier::zero_or_more
                             : PartModifier::one_or_more;
    }
    // Braces with neither group nor modifier have no effect of their own: "a{b}c" ends up as the
    // single fixed part "abc".
    if (!name_token && !re && modifier == PartModifier::none) {
      pending_ += prefix;
      return true;
    }
    // The text before this part has to be stored first, or the parts would be out of order.
    if (!flush_pending()) return false;
    if (!name_token && !re) {
      if (prefix.empty()) return true;
      Part part;
      if (!encode(prefix, part.value)) return false;
      part.modifier = modifier;
      parts_.push_back(std::move(part));
      return true;
    }
    std::string regexp_value;
    if (!re) {
      regexp_value = segment_wildcard_;
    } else if (re->type == TokenType::asterisk) {
      regexp_value = kFullWildcard;
    } else {
      regexp_value = text::encoded_utf8(re->value);
    }
    Part part;
    part.type = PartType::regexp;
    // An explicit regexp equal to a wildcard's is stored as that wildcard: "(.*)" and "*" give the
    // same part type. The value is cleared because the generators rebuild it from the type.
    if (regexp_value == segment_wildcard_) {
      part.type = PartType::segment_wildcard;
      regexp_value.clear();
    } else if (regexp_value == kFullWildcard) {
      part.type = PartType::full_wildcard;
      regexp_value.clear();
    }
    part.value = std::move(regexp_value);
    part.modifier = modifier;
    if (name_token) {
      part.name = text::encoded_utf8(name_token->value);
    } else {
      part.name = std::to_string(next_numeric_name_++);
    }
    if (!names_.insert(part.name).second) {
      error_ = "invalid pattern: duplicate group name \"" + part.name + "\"";
      return false;
    }
    if (!encode(prefix, part.prefix) || !encode(suffix, part.suffix)) return false;
    parts_.push_back(std::move(part));
    return true;
  }

  std::vector<Token> tokens_;
  const PatternOptions& options_;
  const EncodingCallback& encode_;
  std::string segment_wildcard_;
  std::vector<Part> parts_;
  std::string pending_;
  std::size_t index_ = 0;
  std::size_t next_numeric_name_ = 0;
  std::unordered_set<std::string> names_;
  std::string error_;
};

}  // namespace

std::expected<std::vector<Part>, std::string> parse_pattern_string(std::string_view input,
                                                                   const PatternOptions& options,
                                                                   const EncodingCallback& encode) {
  auto tokens = tokenize(text::decoded_utf8(input), TokenizePolicy::strict);
  if (!tokens) return std::unexpected(std::move(tokens.error()));
  return PatternParser(std::move(*tokens), options, encode).run();
}

std::string escape_pattern_string(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (char c : input) {
    if (c == '+' || c == '*' || c == '?' || c == ':' || c == '{' || c == '}' || c == '(' ||
        c == ')' || c == '\\') {
      out.push_back('\\');
    }
    out.push_back(c);
  }
  return out;
}

// Works byte by byte, which leaves UTF-8 sequences whole because their bytes never equal an ASCII
// character.
std::string escape_regexp_string(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (char c : input) {
    switch (c) {
      case '.':
      case '+':
      case '*':
      case '?':
      case '^':
      case '$':
      case '{':
      case '}':
      case '(':
      case ')':
      case '[':
      case ']':
      case '|':
      case '/':
      case '\\':
        out.push_back('\\');
        break;
      default:
        break;
    }
    out.push_back(c);
  }
  return out;
}

GeneratedRegexp generate_regexp(const std::vector<Part>& parts, const PatternOptions& options) {
  GeneratedRegexp out;
  std::string& r = out.source;
  r = "^";
  for (const Part& part : parts) {
    const std::string_view mod = modifier_text(part.modifier);
    if (part.type == PartType::fixed_text) {
      if (part.modifier == PartModifier::none) {
        r += escape_regexp_string(part.value);
      } else {
        r += "(?:" + escape_regexp_string(part.value) + ")";
        r += mod;
      }
      continue;
    }
    // Pushed in the order in which the groups are written, so that a caller can pair names with
    // captures by position.
    out.names.push_back(part.name);
    std::string value = part.value;
    if (part.type == PartType::segment_wildcard) {
      value = segment_wildcard(options);
    } else if (part.type == PartType::full_wildcard) {
      value = kFullWildcard;
    }
    const bool single =
        part.modifier == PartModifier::none || part.modifier == PartModifier::optional;
    if (part.prefix.empty() && part.suffix.empty()) {
      if (single) {
        r += "(" + value + ")";
        r += mod;
      } else {
        // The repetition sits inside the capture, so the group holds all the repeated text and not
        // just the last iteration.
        r += "((?:" + value + ")";
        r += mod;
        r += ")";
      }
      continue;
    }
    const std::string prefix = escape_regexp_string(part.prefix);
    const std::string suffix = escape_regexp_string(part.suffix);
    if (single) {
      r.append("(?:").append(prefix).append("(").append(value).append(")").append(suffix);
      r.append(")").append(mod);
      continue;
    }
    // Repeats with prefix and suffix between the values but outside the capture's ends. In a path,
    // "/:id+" gives "(?:\/((?:[^\/]+?)(?:\/(?:[^\/]+?))*))", so "/a/b" captures "a/b". For
    // zero_or_more the whole construct is then made optional.
    r.append("(?:").append(prefix).append("((?:").append(value).append(")(?:").append(suffix);
    r.append(prefix).append("(?:").append(value).append("))*)").append(suffix).append(")");
    if (part.modifier == PartModifier::zero_or_more) r += "?";
  }
  r += "$";
  return out;
}

std::string generate_pattern_string(const std::vector<Part>& parts, const PatternOptions& options) {
  std::string result;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const Part& part = parts[i];
    const Part* previous = i > 0 ? &parts[i - 1] : nullptr;
    const Part* next = i + 1 < parts.size() ? &parts[i + 1] : nullptr;
    if (part.type == PartType::fixed_text) {
      if (part.modifier == PartModifier::none) {
        result += escape_pattern_string(part.value);
      } else {
        result += "{" + escape_pattern_string(part.value) + "}";
        result += modifier_text(part.modifier);
      }
      continue;
    }
    const bool custom_name = !starts_with_digit(part.name);
    bool needs_grouping =
        !part.suffix.empty() || (!part.prefix.empty() && part.prefix != options.prefix);
    // Text that could continue the name must be kept apart from it: a group id followed by the
    // fixed text "x" is written "{:id}x", since ":idx" would read back as a group called idx.
    if (!needs_grouping && custom_name && part.type == PartType::segment_wildcard &&
        part.modifier == PartModifier::none && next && next->prefix.empty() &&
        next->suffix.empty()) {
      if (next->type == PartType::fixed_text) {
        const std::u32string v = text::decoded_utf8(next->value);
        if (!v.empty() && is_valid_name_code_point(v[0], false)) needs_grouping = true;
      } else if (starts_with_digit(next->name)) {
        needs_grouping = true;
      }
    }
    // Fixed text that ends in the prefix character would lose it to this group on reading back. In
    // a path, "/" followed by a group without a prefix is written "/{:id}", not "/:id".
    if (!needs_grouping && part.prefix.empty() && previous &&
        previous->type == PartType::fixed_text && !previous->value.empty() &&
        !options.prefix.empty()) {
      const std::u32string v = text::decoded_utf8(previous->value);
      const std::u32string p = text::decoded_utf8(options.prefix);
      if (!v.empty() && v.back() == p[0]) needs_grouping = true;
    }
    if (needs_grouping) result += "{";
    result += escape_pattern_string(part.prefix);
    if (custom_name) result += ":" + part.name;
    if (part.type == PartType::regexp) {
      result += "(" + part.value + ")";
    } else if (part.type == PartType::segment_wildcard && !custom_name) {
      result += "(" + segment_wildcard(options) + ")";
    } else if (part.type == PartType::full_wildcard) {
      // A bare "*" directly after a group without a modifier would be read as that group's
      // modifier, so "(.*)" is written there instead.
      if (!custom_name &&
          (!previous || previous->type == PartType::fixed_text ||
           previous->modifier != PartModifier::none || needs_grouping || !part.prefix.empty())) {
        result += "*";
      } else {
        result += "(" + std::string(kFullWildcard) + ")";
      }
    }
    if (part.type == PartType::segment_wildcard && custom_name && !part.suffix.empty()) {
      const std::u32string s = text::decoded_utf8(part.suffix);
      // Keeps the suffix from extending the name inside the braces: name id with suffix "x"
      // becomes "{:id\x}".
      if (is_valid_name_code_point(s[0], false)) result += "\\";
    }
    result += escape_pattern_string(part.suffix);
    if (needs_grouping) result += "}";
    result += modifier_text(part.modifier);
  }
  return result;
}

}  // namespace webshell::url::pattern
