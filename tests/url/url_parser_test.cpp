// Behaviour the wpt data does not pin down: error texts, invalid UTF-8, state overrides used
// directly, and large inputs.
#include <gtest/gtest.h>

#include "webshell/url/url.h"

namespace {

using webshell::url::parse;
using webshell::url::parse_with_override;
using webshell::url::StateOverride;
using webshell::url::Url;

TEST(UrlParser, ErrorsAreShortTexts) {
  const struct {
    const char* input;
    const char* message;
  } cases[] = {
      {"example.com/path", "missing scheme"},
      {"", "missing scheme"},
      {"https://exa mple.com/", "invalid host"},
      {"https://example.com:99999/", "invalid port"},
      {"https://example.com:8o/", "invalid port"},
      {"https://[::1/", "invalid IPv6 address"},
      {"https://1.2.3.256/", "invalid IPv4 address"},
      {"https://user@/", "missing host"},
      {"https:///", "missing host"},
  };
  for (const auto& c : cases) {
    const auto url = parse(c.input);
    ASSERT_FALSE(url.has_value()) << c.input;
    EXPECT_EQ(url.error().message, c.message) << c.input;
  }
}

TEST(UrlParser, InvalidUtf8BecomesReplacementCharacter) {
  // "%EF%BF%BD" is U+FFFD percent-encoded. A truncated but so far valid sequence gives one, while
  // bytes that cannot continue each give their own: ED may not be followed by A0, so the three
  // surrogate bytes give three. In the last row the existing escapes stay and only the raw bytes
  // are encoded.
  const struct {
    std::string input;
    const char* href;
  } cases[] = {
      {"https://h/\xFF", "https://h/%EF%BF%BD"},
      {"https://h/\xE2\x82", "https://h/%EF%BF%BD"},  // truncated sequence: one U+FFFD
      {"https://h/\xED\xA0\x80", "https://h/%EF%BF%BD%EF%BF%BD%EF%BF%BD"},  // surrogate
      {"https://h/?\xC0\xAF", "https://h/?%EF%BF%BD%EF%BF%BD"},             // overlong
      {"https://h/#\xF4\x90\x80\x80", "https://h/#%EF%BF%BD%EF%BF%BD%EF%BF%BD%EF%BF%BD"},
      {"https://h/%C3%A9\xC3\xA9", "https://h/%C3%A9%C3%A9"},
  };
  for (const auto& c : cases) {
    const auto url = parse(c.input);
    ASSERT_TRUE(url.has_value()) << c.href;
    EXPECT_EQ(url->href(), c.href);
  }
  // Setters read their value the same way.
  auto url = parse("https://h/");
  url->set_username("\xFFu");
  url->set_pathname("/\xC3");
  EXPECT_EQ(url->href(), "https://%EF%BF%BDu@h/%EF%BF%BD");
  // In a host, U+FFFD is not a valid domain code point.
  EXPECT_FALSE(parse("https://ex\xFF"
                     "ample.com/")
                   .has_value());
  // The escape is decoded before the host is read as UTF-8, so it fails just like the raw byte.
  EXPECT_FALSE(parse("https://ex%FFample.com/").has_value());
}

TEST(UrlParser, OverridesReportFailureAndKeepTheRecord) {
  auto url = parse("https://example.com:8080/a?b#c");
  ASSERT_TRUE(url.has_value());
  // All the calls share one record, so each starts from what the previous one left. The three that
  // fail here must leave host and port alone.
  EXPECT_FALSE(parse_with_override("x y", *url, StateOverride::hostname));
  EXPECT_FALSE(parse_with_override("host:1", *url, StateOverride::hostname));
  EXPECT_FALSE(parse_with_override("99999", *url, StateOverride::port));
  // 443 is the default for https, so the port is cleared, which is why ":8080" is gone from the
  // href below.
  EXPECT_TRUE(parse_with_override("443", *url, StateOverride::port));
  EXPECT_EQ(url->href(), "https://example.com/a?b#c");
  EXPECT_FALSE(parse_with_override("1nvalid", *url, StateOverride::scheme_start));
  // No port shows up after the change to ftp: the record holds none, rather than a remembered 443.
  EXPECT_TRUE(parse_with_override("ftp:", *url, StateOverride::scheme_start));
  EXPECT_EQ(url->href(), "ftp://example.com/a?b#c");
}

TEST(UrlParser, DomainToAscii) {
  EXPECT_EQ(webshell::url::domain_to_ascii("EXAMPLE.com").value(), "example.com");
  // The literal is split because a hex escape takes in every hex digit that follows, and the "c"
  // of "cher" is one.
  EXPECT_EQ(webshell::url::domain_to_ascii("b\xC3\xBC"
                                           "cher.de")
                .value(),
            "xn--bcher-kva.de");
  EXPECT_EQ(webshell::url::domain_to_ascii("a..b").value(), "a..b");  // lengths not checked
  // The second argument asks for the strict rules, under which the empty middle label is an error.
  EXPECT_FALSE(webshell::url::domain_to_ascii("a..b", true).has_value());
  EXPECT_EQ(webshell::url::domain_to_ascii("-x.com").value(), "-x.com");  // hyphens not checked
  EXPECT_FALSE(webshell::url::domain_to_ascii("-x.com", true).has_value());
  EXPECT_FALSE(webshell::url::domain_to_ascii("a_b.com", true).has_value());  // STD3 rules
  // ASCII domains are only lower-cased; bad punycode fails once ICU reads the name.
  EXPECT_EQ(webshell::url::domain_to_ascii("XN--a").value(), "xn--a");
  EXPECT_FALSE(webshell::url::domain_to_ascii("xn--a", true).has_value());
  EXPECT_FALSE(webshell::url::domain_to_ascii("xn--a.\xC3\x9F").has_value());
  EXPECT_FALSE(webshell::url::domain_to_ascii("a%b").has_value());  // forbidden code point
  EXPECT_FALSE(webshell::url::domain_to_ascii("").has_value());
}

TEST(UrlParser, MegabyteInputs) {
  std::string path(1 << 20, 'a');
  auto url = parse("https://example.com/" + path + "?" + path);
  ASSERT_TRUE(url.has_value());
  // The extra one is the leading slash.
  EXPECT_EQ(url->pathname().size(), path.size() + 1);
  std::string dots;
  // The first "../" removes "a" and the other 199999 meet an already empty path, where they change
  // nothing, so only "/b" remains.
  for (int i = 0; i < 200000; ++i) dots += "../";
  url = parse("https://example.com/a/" + dots + "b");
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->href(), "https://example.com/b");
  // Each lone lead byte becomes U+FFFD, which a host may not contain.
  EXPECT_FALSE(parse("https://" + std::string(1 << 20, '\xC3') + "/").has_value());
  // A single label of 1048576 letters parses, as label lengths are not checked outside strict
  // mode.
  url = parse("https://" + std::string(1 << 20, 'x') + "/");
  ASSERT_TRUE(url.has_value());
}

}  // namespace
