// URL patterns by the WHATWG URL Pattern Standard: construction from a pattern string (with an
// optional base URL) or from a dictionary of components, canonicalisation through the URL
// parser, regular expressions run by PCRE2 in UTF mode, and test/exec. A compiled pattern is
// immutable; its const members are safe from any thread.
#pragma once

#include <array>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace webshell::url {

// The dictionary form (URLPatternInit). Absent members are nullopt.
struct URLPatternInit {
  std::optional<std::string> protocol, username, password, hostname, port, pathname, search,
      hash, base_url;
};

struct URLPatternOptions {
  bool ignore_case = false;
};

struct URLPatternComponentResult {
  std::string input;
  std::map<std::string, std::optional<std::string>> groups;  // unmatched optional group: nullopt
};

struct URLPatternResult {
  std::vector<std::string> inputs;  // the URL text (and base URL text); empty for a dictionary
  URLPatternComponentResult protocol, username, password, hostname, port, pathname, search, hash;
};

// What test/exec take: a URL text (with an optional base URL) or a dictionary.
struct URLPatternInput {
  std::optional<std::string> url;        // when set, the string form
  std::optional<std::string> base_url;
  URLPatternInit init;                   // the dictionary form, when `url` is not set
};

class URLPattern {
 public:
  // Errors are TypeError-like texts, including for regular-expression features that the
  // engine cannot express (never a silently wrong match).
  static std::expected<URLPattern, std::string> create(std::string_view pattern,
                                                       std::optional<std::string_view> base_url,
                                                       URLPatternOptions options = {});
  static std::expected<URLPattern, std::string> create(const URLPatternInit& init,
                                                       URLPatternOptions options = {});

  // Parses a constructor string into its dictionary form without compiling it (what the
  // string constructor does before it processes the dictionary).
  static std::expected<URLPatternInit, std::string> parse_constructor_string(
      std::string_view pattern, std::optional<std::string_view> base_url);

  // test() on a URL text: the fast path used by access checks. False when the text (or the
  // base URL) is not a URL. Compiles nothing; a component whose regular expression exceeds the
  // engine's backtracking limits counts as not matching.
  bool test(std::string_view url, std::optional<std::string_view> base_url = std::nullopt) const;
  std::expected<bool, std::string> test(const URLPatternInput& input) const;
  std::expected<std::optional<URLPatternResult>, std::string> exec(
      const URLPatternInput& input) const;

  // The component pattern strings (the getters of the standard's API).
  const std::string& protocol() const;
  const std::string& username() const;
  const std::string& password() const;
  const std::string& hostname() const;
  const std::string& port() const;
  const std::string& pathname() const;
  const std::string& search() const;
  const std::string& hash() const;
  bool has_regexp_groups() const;

  struct Impl;
  explicit URLPattern(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}

 private:
  std::shared_ptr<const Impl> impl_;
};

}  // namespace webshell::url
