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

}  // namespace
}  // namespace orlix
