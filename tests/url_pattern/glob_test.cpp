// Label globs: one table of pattern, text, expected answer; and the patterns that must fail.
#include "webshell/url/glob.h"

#include <gtest/gtest.h>

namespace {

using webshell::url::Glob;

struct Case {
  const char* pattern;
  const char* text;
  bool matches;
};

TEST(Glob, MatchesTheWholeTextByCodePoints) {
  const Case cases[] = {
      {"main", "main", true},
      {"main", "main2", false},
      {"main", "mai", false},
      {"", "", true},
      {"", "a", false},
      {"*", "", true},
      {"*", "anything at all", true},
      {"panel-*", "panel-", true},
      {"panel-*", "panel-42", true},
      {"panel-*", "xpanel-42", false},
      {"*-panel", "side-panel", true},
      {"a*b*c", "abc", true},
      {"a*b*c", "aXXbYYc", true},
      {"a*b*c", "aXXbYYcZ", false},
      {"a*b*c", "acb", false},
      {"**a", "bba", true},
      {"*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
      {"?", "a", true},
      {"?", "", false},
      {"?", "ab", false},
      {"?", "\xC3\xA9", true},  // one code point, two bytes
      {"??", "\xC3\xA9", false},
      {"caf?", "caf\xC3\xA9", true},
      {"\xE2\x9C\x93*", "\xE2\x9C\x93 done", true},
      {"[abc]", "b", true},
      {"[abc]", "d", false},
      {"[a-c]x", "bx", true},
      {"[a-c]x", "dx", false},
      {"[!a-c]", "d", true},
      {"[!a-c]", "a", false},
      {"[^a-c]", "a", false},
      {"[]]", "]", true},
      {"[!]]", "]", false},
      {"[!]]", "x", true},
      {"[a-]", "-", true},
      {"[-a]", "-", true},
      {"[\\]]", "]", true},
      {"[\\-a]", "-", true},
      {"[\xC3\xA0-\xC3\xBF]", "\xC3\xA9", true},
      {"[\xC3\xA0-\xC3\xBF]", "e", false},
      {"\\*", "*", true},
      {"\\*", "a", false},
      {"\\?", "?", true},
      {"\\[x]", "[x]", true},
      {"x\\\\", "x\\", true},
      {"win-[0-9]*", "win-3-left", true},
      {"win-[0-9]*", "win-left", false},
      {"?", "\xFF", true},  // a bad byte reads as one U+FFFD
  };
  for (const Case& c : cases) {
    auto glob = Glob::compile(c.pattern);
    // Stops the test on a failed compile, since the lines below dereference the result.
    ASSERT_TRUE(glob.has_value()) << c.pattern << ": " << glob.error();
    EXPECT_EQ(glob->matches(c.text), c.matches) << "pattern " << c.pattern << " text " << c.text;
    EXPECT_EQ(glob->pattern(), c.pattern);
  }
}

// The first three patterns lack the closing "]", "abc\\" ends in a backslash with nothing to
// escape, "[z-a]" is a range that runs backwards, and "[a\\" breaks off inside a set after a
// backslash.
TEST(Glob, RejectsMalformedPatterns) {
  for (const char* bad : {"[abc", "[", "[!", "abc\\", "[z-a]", "[a\\"}) {
    auto glob = Glob::compile(bad);
    EXPECT_FALSE(glob.has_value()) << bad;
    // EXPECT_FALSE carries on after a failure, and error() may be read only when there is no
    // value.
    if (!glob) {
      EXPECT_FALSE(glob.error().empty());
    }
  }
}

}  // namespace
