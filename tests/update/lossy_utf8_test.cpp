#include "lossy_utf8.h"

#include <gtest/gtest.h>

#include <vector>

namespace orlix {
namespace {

TEST(LossyUtf8, ReplacesEachIllFormedPartOnce) {
  const std::string r = "\xEF\xBF\xBD";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/tmp/orlix-update/a.exe", "/tmp/orlix-update/a.exe"},
      {"/home/\xC3\xA9l\xC3\xA8ve/\xF0\x9F\x98\x80", "/home/\xC3\xA9l\xC3\xA8ve/\xF0\x9F\x98\x80"},
      {"a\x80"
       "b",
       "a" + r + "b"},
      {"\xF0\x9F\x98/x", r + "/x"},         // a cut-off sequence is one replacement
      {"\xC0\xAF", r + r},                  // overlong forms are never started
      {"\xED\xA0\x80", r + r + r},          // nor surrogates
      {"\xF4\x90\x80\x80", r + r + r + r},  // nor anything above U+10FFFF
      {"\xE2\x82", r},
      {"\xFF\xFE", r + r},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(lossy_utf8(bytes), text);
}

TEST(LossyUtf8, ReplacesEachUnpairedSurrogateOfUtf16) {
  const std::string r = "\xEF\xBF\xBD";
  const std::vector<std::pair<std::u16string, std::string>> cases = {
      {u"C:\\Users\\\u00E9l\u00E8ve\\a.exe", "C:\\Users\\\xC3\xA9l\xC3\xA8ve\\a.exe"},
      {u"\U0001F600\u07FF\u0800\uFFFF", "\xF0\x9F\x98\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
      {{u'a', char16_t(0xD83D), u'b'}, "a" + r + "b"},  // high surrogate without its pair
      {{char16_t(0xDE00), char16_t(0xD83D)}, r + r},    // low first, then a high at the end
      {{char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDE00)}, r + "\xF0\x9F\x98\x80"},
  };
  for (const auto& [units, text] : cases) EXPECT_EQ(lossy_utf8(units), text);
}

}  // namespace
}  // namespace orlix
