// The URL record's conveniences: setters that say whether they applied, the has_* questions
// and can_parse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "webshell/url/url.h"

namespace {

using webshell::url::parse;
using webshell::url::Url;

// One row of the setter table. The setter's answer and the href afterwards are checked separately
// because neither implies the other: "HTTPS:x" on an https URL answers true and leaves the href as
// it was.
struct SetterCase {
  std::string href;
  std::string setter;
  std::string value;
  bool applied;
  std::string expected;  // the href afterwards
};

// Turns the setter name of a row into the member call and hands back its answer, so the cases can
// stay plain data. Names are written without the "set_" prefix.
bool call(Url& url, const std::string& setter, const std::string& value) {
  if (setter == "href") return url.set_href(value);
  if (setter == "protocol") return url.set_protocol(value);
  if (setter == "username") return url.set_username(value);
  if (setter == "password") return url.set_password(value);
  if (setter == "host") return url.set_host(value);
  if (setter == "hostname") return url.set_hostname(value);
  if (setter == "port") return url.set_port(value);
  if (setter == "pathname") return url.set_pathname(value);
  if (setter == "search") return url.set_search(value);
  if (setter == "hash") return url.set_hash(value);
  // ADD_FAILURE records the error but lets the code run on, so a value must still be returned.
  // Without it, a misspelled name in a row that expects false and an unchanged href would pass
  // unnoticed.
  ADD_FAILURE() << "no setter " << setter;
  return false;
}

TEST(UrlApi, SettersSayWhetherTheyApplied) {
  // The port rows show the rule for digits: "8080x" applies because its leading digits are taken,
  // "x" has none, and 65536 is one above the largest port. Setting 443 on https applies but drops
  // ":1" from the href, since a scheme's default port is not kept. Setting the protocol fails
  // between special and other schemes, and towards file while there are credentials.
  const std::vector<SetterCase> cases = {
      {"https://example.com/", "href", "http://b/", true, "http://b/"},
      {"https://example.com/", "href", "not a url", false, "https://example.com/"},
      {"https://example.com/", "protocol", "http", true, "http://example.com/"},
      {"https://example.com/", "protocol", "HTTPS:x", true, "https://example.com/"},
      {"https://example.com/", "protocol", "foo", false, "https://example.com/"},
      {"foo://x/", "protocol", "https", false, "foo://x/"},
      {"https://u@example.com/", "protocol", "file", false, "https://u@example.com/"},
      {"file:///a", "protocol", "http", false, "file:///a"},
      {"https://example.com/", "protocol", "1x", false, "https://example.com/"},
      {"https://example.com/", "username", "me", true, "https://me@example.com/"},
      {"file:///a", "username", "me", false, "file:///a"},
      {"mailto:x", "password", "p", false, "mailto:x"},
      {"https://example.com/", "password", "p w", true, "https://:p%20w@example.com/"},
      {"https://example.com/", "host", "other.org:8080", true, "https://other.org:8080/"},
      {"https://example.com/", "host", "", false, "https://example.com/"},
      {"https://example.com/", "host", "exa mple", false, "https://example.com/"},
      // The host parsed before the port failed is kept, as the standard says.
      {"https://example.com/", "host", "a.org:99999", false, "https://a.org/"},
      {"https://example.com/", "hostname", "a.org:80", false, "https://example.com/"},
      {"https://example.com/", "hostname", "\xC3\xA9.org", true, "https://xn--9ca.org/"},
      {"mailto:x", "host", "a", false, "mailto:x"},
      {"https://example.com/", "port", "8080", true, "https://example.com:8080/"},
      {"https://example.com/", "port", "8080x", true, "https://example.com:8080/"},
      {"https://example.com/", "port", "x", false, "https://example.com/"},
      {"https://example.com/", "port", "65536", false, "https://example.com/"},
      {"https://example.com:1/", "port", "", true, "https://example.com/"},
      {"https://example.com:1/", "port", "443", true, "https://example.com/"},
      {"file:///a", "port", "1", false, "file:///a"},
      {"mailto:x", "pathname", "y", false, "mailto:x"},
      {"https://example.com/a", "pathname", "b c", true, "https://example.com/b%20c"},
      {"https://example.com/", "search", "?x y", true, "https://example.com/?x%20y"},
      {"https://example.com/?q", "search", "", true, "https://example.com/"},
      {"https://example.com/", "hash", "y", true, "https://example.com/#y"},
  };
  for (const SetterCase& c : cases) {
    auto url = parse(c.href);
    // Fatal on purpose: the next lines dereference the result, which needs a value.
    ASSERT_TRUE(url.has_value()) << c.href;
    // The setter runs inside this macro, which evaluates it once, so the href check has to come
    // after it.
    EXPECT_EQ(call(*url, c.setter, c.value), c.applied)
        << c.href << " set_" << c.setter << "(" << c.value << ")";
    EXPECT_EQ(url->href(), c.expected) << c.href << " set_" << c.setter << "(" << c.value << ")";
  }
}

// One URL with the expected answers by position, so a new question needs its place in both this
// order and the list built in the test.
struct HasCase {
  std::string href;
  // credentials, username, password, host, empty hostname, port, search, hash
  std::vector<bool> answers;
};

TEST(UrlApi, HasQuestions) {
  const std::vector<HasCase> cases = {
      {"https://example.com/", {false, false, false, true, false, false, false, false}},
      {"https://u:p@example.com:8080/?#", {true, true, true, true, false, true, true, true}},
      {"https://:p@example.com/", {true, false, true, true, false, false, false, false}},
      {"https://u@example.com:443/?q#f", {true, true, false, true, false, false, true, true}},
      {"file:///a", {false, false, false, true, true, false, false, false}},
      {"mailto:x?y", {false, false, false, false, false, false, true, false}},
      {"foo://@h:/#", {false, false, false, true, false, false, false, true}},
  };
  for (const HasCase& c : cases) {
    const auto url = parse(c.href);
    ASSERT_TRUE(url.has_value()) << c.href;
    // Must follow the order of HasCase::answers. Comparing whole vectors prints all the answers of
    // a failing row at once.
    const std::vector<bool> answers = {
        url->has_credentials(),    url->has_username(), url->has_password(), url->has_host(),
        url->has_empty_hostname(), url->has_port(),     url->has_search(),   url->has_hash()};
    EXPECT_EQ(answers, c.answers) << c.href;
  }
}

TEST(UrlApi, CanParse) {
  // The base has to outlive the calls below, which receive a plain pointer to it.
  const auto base = parse("https://example.com/dir/");
  ASSERT_TRUE(base.has_value());
  EXPECT_TRUE(webshell::url::can_parse("https://a/"));
  // Without a base, a reference that has no scheme cannot be resolved; the same text succeeds in
  // the next check.
  EXPECT_FALSE(webshell::url::can_parse("/x"));
  EXPECT_TRUE(webshell::url::can_parse("/x", &*base));
  // An empty reference resolves to the base URL itself, so it parses here although "" alone does
  // not.
  EXPECT_TRUE(webshell::url::can_parse("", &*base));
  EXPECT_FALSE(webshell::url::can_parse("https://[::1"));
  EXPECT_FALSE(webshell::url::can_parse("https://example.com:65536/"));
  // A base does not rescue an input that names its own scheme and a bad host.
  EXPECT_FALSE(webshell::url::can_parse("https://ex ample.com/", &*base));
}

// The getters are views into the URL's one string: a moved-from URL (its string gone, its
// offsets not) reads as empty instead of out of bounds.
TEST(UrlApi, MovedFromUrlReadsEmpty) {
  auto url = parse("https://u:p@example.com:8080/a/b?q=1#frag");
  ASSERT_TRUE(url.has_value());
  // Only the Url inside is moved from. The wrapper still holds a value, so dereferencing it again
  // below is valid.
  const Url moved = std::move(*url);
  EXPECT_EQ(moved.host(), "example.com:8080");
  const Url& old = *url;  // NOLINT(bugprone-use-after-move): reading it is the point
  for (const std::string_view part :
       {old.protocol(), old.username(), old.password(), old.host(), old.hostname(), old.port(),
        old.pathname(), old.search(), old.hash()}) {
    // The bound is the old URL's own href, whatever length the move left it. If that string is now
    // empty, each part must be empty too; a getter that applied the old offsets unchecked would
    // give a longer view.
    EXPECT_LE(part.size(), old.href().size());
  }
}

}  // namespace
