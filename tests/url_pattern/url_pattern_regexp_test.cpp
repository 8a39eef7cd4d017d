// The ECMAScript-to-PCRE2 translation: features with ECMAScript's meaning, syntax errors that
// ECMAScript's "v" flag makes errors, and the features PCRE2 cannot express failing clearly.
#include <gtest/gtest.h>

#include "url_pattern_regexp.h"
#include "webshell/url/url_pattern.h"

namespace {

using webshell::url::pattern::Regexp;

struct MatchCase {
  const char* source;
  bool ignore_case;
  const char* subject;
  bool matches;
};

TEST(UrlPatternRegexp, MatchesWithEcmaScriptMeaning) {
  const MatchCase cases[] = {
      {"^[^\\/]+?$", false, "abc", true},
      {"^[^\\/]+?$", false, "a/c", false},
      {"^[^]+?$", false, "a/c", true},  // an empty negated class is any character
      {"^[]$", false, "a", false},      // an empty class matches nothing
      {"^\\d+$", false, "0123", true},
      {"^\\d+$", false, "\xD9\xA3", false},  // ARABIC-INDIC DIGIT THREE is not \d
      {"^\\w+$", false, "\xC3\xA9", false},
      {"^\\W$", false, "\xC3\xA9", true},
      {"^\\s$", false, "\xEF\xBB\xBF", true},  // U+FEFF is white space
      {"^\\s$", false, "\xC2\x85", false},     // U+0085 is not
      {"^.$", false, "\n", false},
      {"^.$", false, "\xE2\x80\xA8", false},     // U+2028 is a line terminator
      {"^.$", false, "\xF0\x9F\x9A\xB2", true},  // one code point outside the BMP
      {"^(?s:.)$", false, "\n", true},
      {"^a$", false, "a\n", false},  // "$" is the end, not before a final newline
      {"^[[a-z]--[aeiou]]+$", false, "bcd", true},
      {"^[[a-z]--[aeiou]]+$", false, "bad", false},
      {"^[\\d&&[0-4]]$", false, "3", true},
      {"^[\\d&&[0-4]]$", false, "7", false},
      {"^[\\w--\\d]$", false, "_", true},
      {"^[\\w--\\d]$", false, "5", false},
      {"^[^\\d]$", false, "x", true},
      {"^[\\S]$", false, "x", true},
      {"^[\\S]$", false, " ", false},
      {"^\\p{Lu}+$", false, "\xC3\x89T\xC3\x89", true},
      {"^\\p{Lu}$", false, "e", false},
      {"^\\p{Script=Greek}$", false, "\xCE\xB1", true},
      {"^\\p{sc=Greek}$", false, "a", false},
      {"^\\P{ASCII}$", false, "\xC3\xA9", true},
      {"^[\\p{L}--\\p{ASCII}]$", false, "a", false},
      {"^\\u{1F6B2}$", false, "\xF0\x9F\x9A\xB2", true},
      {"^\\uD83D\\uDEB2$", false, "\xF0\x9F\x9A\xB2", true},  // a surrogate pair is one
      {"^\\x41\\cJ$", false, "A\n", true},
      {"^(a)\\1$", false, "aa", true},
      {"^(a)\\1$", false, "ab", false},
      {"^(?:ab){2}$", false, "abab", true},
      {"^(?:ab){2,}?$", false, "ababab", true},
      {"^(?=a)\\w$", false, "a", true},
      {"^(?!a)\\w$", false, "a", false},
      {"^\\w(?<=b)$", false, "b", true},
      {"^foo$", true, "FoO", true},
      {"^[a-z]$", true, "Q", true},
      {"^[\\w--k]$", true, "K", false},             // folding happens before the subtraction
      {"^[\\w--k]$", true, "\xE2\x84\xAA", false},  // KELVIN SIGN folds to k as well
      {"^\\w$", true, "\xC5\xBF", true},            // LATIN SMALL LETTER LONG S under ignoreCase
      {"^\\w$", false, "\xC5\xBF", false},
      {"^[^a]$", true, "A", false},
      {"^(?i:a)b$", false, "Ab", true},
      {"^(?i:a)b$", false, "AB", false},
      {"^\\bab\\b$", false, "ab", true},
      {"^(?<x>a)\\k<x>$", false, "aa", true},
      {"^(?<x>a)\\k<x>$", false, "ab", false},
  };
  for (const MatchCase& c : cases) {
    auto re = Regexp::compile(c.source, c.ignore_case);
    ASSERT_TRUE(re.has_value()) << c.source << ": " << re.error();
    EXPECT_EQ(re->match(c.subject), c.matches) << c.source << " on " << c.subject;
  }
}

TEST(UrlPatternRegexp, EcmaScriptSyntaxErrorsFail) {
  for (const char* bad : {"^\\m$",
                          "^a{$",
                          "^a}$",
                          "^]$",
                          "^*$",
                          "^(?=a)*$",
                          "^[a-]$",
                          "^[z-a]$",
                          "^[a&&&b]$",
                          "^[a--]$",
                          "^[ab&&c]$",
                          "^\\1$",
                          "^\\p{Letter=x}$",
                          "^\\p{letter}$",
                          "^\\c1$",
                          "^\\u{110000}$",
                          "^a{2,1}$",
                          "^[(]$",
                          "^\\k<x>$",
                          "^(?x:a)$",
                          "^\\01$",
                          "^(?<a>x)(?<a>y)$",
                          "^(?<1>x)$"}) {
    auto re = Regexp::compile(bad, false);
    EXPECT_FALSE(re.has_value()) << bad;
    if (!re) {
      EXPECT_NE(re.error().find("invalid regular expression"), std::string::npos) << bad;
    }
  }
}

TEST(UrlPatternRegexp, FeaturesPcre2CannotExpressFailClearly) {
  for (const char* unsupported : {"^[\\q{abc}]$", "^\\p{RGI_Emoji}$", "^[\\p{Basic_Emoji}--a]$",
                                  "^(?<=a+)b$", "^a{70000}$", "^(a)(?<=\\1)$", "^(?<=(?<x>a))b$"}) {
    auto re = Regexp::compile(unsupported, false);
    ASSERT_FALSE(re.has_value()) << unsupported;
    EXPECT_NE(re.error().find("not supported"), std::string::npos) << re.error();
  }
  // The same through the public constructor.
  auto p = webshell::url::URLPattern::create("https://example.com/([\\q{ab}])", std::nullopt);
  ASSERT_FALSE(p.has_value());
  EXPECT_NE(p.error().find("not supported"), std::string::npos) << p.error();
}

TEST(UrlPatternRegexp, QuantifiedGroupsFollowEcmaScript) {
  // An optional group whose only match is empty stays undefined; named groups inside a part
  // are captured but are not among the component's groups.
  std::vector<std::optional<std::string>> groups;
  auto re = Regexp::compile("^(.*)(.*)?$", false);
  ASSERT_TRUE(re.has_value());
  ASSERT_TRUE(re->match("foobar", &groups));
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0], "foobar");
  EXPECT_EQ(groups[1], std::nullopt);
  re = Regexp::compile("^(a(?<x>b))(c)$", false);
  ASSERT_TRUE(re.has_value());
  ASSERT_TRUE(re->match("abc", &groups));
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0], "ab");
  EXPECT_EQ(groups[1], "c");
}

TEST(UrlPatternRegexp, CatastrophicBacktrackingStopsAsNoMatch) {
  auto re = Regexp::compile("^(?:(?:a+)+)+b$", false);
  ASSERT_TRUE(re.has_value());
  EXPECT_FALSE(re->match(std::string(40, 'a')));
}

}  // namespace
