/*
 * Decodes labels given without their xn-- prefix and compares the code points, then feeds in
 * malformed ones that must give no value.
 */
#include "punycode.h"

#include <gtest/gtest.h>

#include <string>

namespace webshell::url::detail {
namespace {

TEST(Punycode, DecodesTheSamplesOfRfc3492) {
  // In "bcher-kva" the digits k, v, a are 10, 21, 0, giving 10 + 21 * 35 = 745; over 6 places that
  // is 124, remainder 1, so 0x80 + 124 = U+00FC goes in at index 1.
  const std::pair<const char*, std::u32string> cases[] = {
      {"bcher-kva", U"b\u00FCcher"},
      {"egbpdaj6bu4bxfgehfvwxn",  // (A) Arabic
       U"\u0644\u064A\u0647\u0645\u0627\u0628\u062A\u0643\u0644\u0645\u0648\u0634\u0639\u0631"
       U"\u0628\u064A\u061F"},
      {"ihqwcrb4cv8a8dqg056pqjye",  // (B) Chinese
       U"\u4ED6\u4EEC\u4E3A\u4EC0\u4E48\u4E0D\u8BF4\u4E2D\u6587"},
      {"3B-ww4c5e180e575a65lsy2b",  // (L) mixed, with basic code points kept in their case
       U"3\u5E74B\u7D44\u91D1\u516B\u5148\u751F"},
      {"ls8h", U"\U0001F4A9"},  // beyond the Basic Multilingual Plane
      {"abc-", U"abc"},
      {"", U""},
  };
  for (const auto& [encoded, decoded] : cases) {
    SCOPED_TRACE(encoded);
    const auto result = punycode_decode(encoded);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, decoded);
  }
}

TEST(Punycode, RefusesWhatIsNotPunycode) {
  // "9" is digit 35, which says that more digits follow, but the input ends there; "!" is no digit
  // at all.
  for (const char* encoded :
       {"9", "a!", "b\xC3\xA9-kva", "99999999999999999999", "zzzzzzzzzzzzzzzzz", "-9"}) {
    SCOPED_TRACE(encoded);
    EXPECT_FALSE(punycode_decode(encoded).has_value());
  }
}

}  // namespace
}  // namespace webshell::url::detail
