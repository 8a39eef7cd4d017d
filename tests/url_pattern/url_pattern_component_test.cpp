// The shortcuts that test() takes for common component shapes ("*", plain text, text then "*",
// "*" then text) must answer exactly as the component's regular expression does.
#include <gtest/gtest.h>

#include "url_pattern_component.h"
#include "webshell/url/url_pattern.h"

namespace {

using webshell::url::pattern::Component;
using webshell::url::pattern::EncodingCallback;
using webshell::url::pattern::PatternOptions;

TEST(UrlPatternComponent, ShortcutsAgreeWithTheRegularExpression) {
  // Hands each text back unchanged and never fails, so a compile error must come from the pattern
  // itself.
  const EncodingCallback identity =
      [](std::string_view v) -> std::expected<std::string, std::string> { return std::string(v); };
  struct Shape {
    const char* pattern;
    PatternOptions options;
    // Checked as well as the answers: a pattern that fell back to the regular expression would
    // agree with it trivially and leave the shortcut untested. The options matter too, as
    // "*.example.io" is a suffix in one row and a regexp in the last.
    Component::Shape expected;
  };
  const Shape shapes[] = {
      {"*", webshell::url::pattern::default_options(), Component::Shape::any},
      {"https", webshell::url::pattern::default_options(), Component::Shape::exact},
      {"", webshell::url::pattern::default_options(), Component::Shape::exact},
      {"*.example.io", webshell::url::pattern::hostname_options(), Component::Shape::suffix},
      {"app.*", webshell::url::pattern::hostname_options(), Component::Shape::prefix},
      {"/panel/*", webshell::url::pattern::pathname_options(), Component::Shape::regexp},
      {"*.example.io", {".", "", true}, Component::Shape::regexp},
  };
  const char* values[] = {"",
                          "https",
                          "http",
                          "x.example.io",
                          ".example.io",
                          "example.io",
                          "a\nb.example.io",
                          "a\r.example.io",
                          "a\xE2\x80\xA8.example.io",
                          "app.",
                          "app.x",
                          "app.\n",
                          "/panel/x",
                          "X.EXAMPLE.IO"};
  for (const Shape& s : shapes) {
    auto c = webshell::url::pattern::compile_component(s.pattern, identity, s.options);
    ASSERT_TRUE(c.has_value()) << s.pattern << ": " << c.error();
    EXPECT_EQ(c->shape, s.expected) << s.pattern;
    for (const char* v : values) {
      // The regular expression is the reference. Looking at the ending alone would accept
      // "a\nb.example.io" for "*.example.io", but a wildcard does not cross a line break, so the
      // shortcut must refuse it as well. ".example.io" tests an empty wildcard, and "example.io" a
      // text shorter than the suffix.
      EXPECT_EQ(c->test(v), c->regexp.match(v)) << "pattern " << s.pattern << " value " << v;
    }
  }
}

// test(string_view) skips "*" components, relying on the URL parser to leave no line
// terminator in a component; the dictionary path checks them. Both must agree.
TEST(UrlPatternComponent, SkippedWildcardsAgreeWithTheFullCheck) {
  auto pattern = webshell::url::URLPattern::create("https://*.example.io", std::nullopt);
  ASSERT_TRUE(pattern.has_value()) << pattern.error();
  for (const char* url :
       {"https://a.example.io/x\xE2\x80\xA8y", "https://a.example.io/x\ny?q\r#h\xE2\x80\xA9",
        "https://u\xE2\x80\xA8:p@a.example.io/", "https://a.example.io/?\xE2\x80\xA8"}) {
    // Filling in only `url` still selects the dictionary path, so both calls judge the same
    // address.
    webshell::url::URLPatternInput input;
    input.url = url;
    EXPECT_EQ(pattern->test(url), pattern->test(input).value_or(false)) << url;
    // Agreement alone would also hold if both paths refused the address. An error on the
    // dictionary path counts as false above, so it shows up as a mismatch here.
    EXPECT_TRUE(pattern->test(url)) << url;
  }
}

}  // namespace
