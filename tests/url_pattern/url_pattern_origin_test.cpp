// Patterns built the way access checks build them (a constructor string whose missing path,
// search and hash become wildcards), tested against Origin header values.
#include <gtest/gtest.h>

#include "webshell/url/url_pattern.h"

namespace {

using webshell::url::URLPattern;

URLPattern origin_pattern(std::string_view text) {
  // Assigned from a std::string: assigning the literal trips GCC 12's -Wrestrict at -O3.
  static const std::string kWildcard = "*";
  auto init = URLPattern::parse_constructor_string(text, std::nullopt);
  EXPECT_TRUE(init.has_value()) << text;
  if (!init->pathname || init->pathname->empty() || *init->pathname == "/")
    init->pathname = kWildcard;
  if (!init->search || init->search->empty()) init->search = kWildcard;
  if (!init->hash || init->hash->empty()) init->hash = kWildcard;
  auto pattern = URLPattern::create(*init);
  EXPECT_TRUE(pattern.has_value()) << text << ": " << (pattern ? "" : pattern.error());
  return *pattern;
}

struct Case {
  const char* origin;
  bool exact_host;     // "https://app.example.io"
  bool any_subdomain;  // "https://*.example.io"
};

TEST(UrlPatternOrigin, ExactAndSubdomainPatterns) {
  const URLPattern exact = origin_pattern("https://app.orlix.io");
  const URLPattern any = origin_pattern("https://*.orlix.io");
  EXPECT_EQ(exact.pathname(), "*");
  EXPECT_EQ(exact.port(), "");
  EXPECT_EQ(any.hostname(), "*.orlix.io");
  const Case cases[] = {
      {"https://app.orlix.io", true, true},
      {"https://APP.Orlix.IO", true, true},      // hosts are lower-cased by the URL parser
      {"https://app.orlix.io:443", true, true},  // the default port is dropped
      {"https://app.orlix.io/", true, true},
      {"https://x.orlix.io", false, true},
      {"https://a.b.orlix.io", false, true},
      {"https://x.orlix.io:8443", false, false},  // the patterns fix the port to the default
      {"https://app.orlix.io:8443", false, false},
      {"https://orlix.io", false, false},
      {"https://evil-orlix.io", false, false},
      {"https://orlix.io.evil.test", false, false},
      {"https://app.orlix.io.evil.test", false, false},
      {"https://app.orlix.ioo", false, false},
      {"https://apporlix.io", false, false},
      {"http://app.orlix.io", false, false},
      {"wss://app.orlix.io", false, false},
      {"https://user@app.orlix.io", true, true},  // components not in the pattern are wildcards
      {"null", false, false},
      {"", false, false},
      {"app.orlix.io", false, false},
      {"https://", false, false},
      {"https://app.orlix.io%2f.evil.test", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(exact.test(c.origin), c.exact_host) << c.origin;
    EXPECT_EQ(any.test(c.origin), c.any_subdomain) << c.origin;
    // The dictionary form gives the same answers.
    webshell::url::URLPatternInput input;
    input.url = c.origin;
    EXPECT_EQ(exact.test(input).value_or(!c.exact_host), c.exact_host) << c.origin;
    EXPECT_EQ(any.test(input).value_or(!c.any_subdomain), c.any_subdomain) << c.origin;
  }
}

TEST(UrlPatternOrigin, PathSearchAndHashGivenInThePatternStillCount) {
  const URLPattern p = origin_pattern("https://app.orlix.io/panel/*");
  EXPECT_TRUE(p.test("https://app.orlix.io/panel/x"));
  EXPECT_FALSE(p.test("https://app.orlix.io"));
}

TEST(UrlPatternOrigin, RelativeConstructorStringNeedsABaseUrl) {
  EXPECT_FALSE(URLPattern::parse_constructor_string("/foo", std::nullopt).has_value());
  EXPECT_TRUE(URLPattern::parse_constructor_string("/foo", "https://example.com").has_value());
}

}  // namespace
