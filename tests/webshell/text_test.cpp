#include "webshell/text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace webshell::text {
namespace {

// Every reading of the same bytes repairs them alike: as UTF-8 text, as scalar values (whole,
// or one at a time), and in what the validity check says.
TEST(Text, EveryDecoderRepairsAlike) {
  const std::string r(kReplacement);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"plain ASCII", "plain ASCII"},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"a\x80"
       "b",
       "a" + r + "b"},
      {"\xF0\x9F\x98/x", r + "/x"},         // a cut-off sequence is one replacement
      {"x\xF0\x9F\x98", "x" + r},           // also at the end
      {"\xC0\xAF", r + r},                  // overlong forms are never started
      {"\xE0\x80\x80", r + r + r},          // nor overlong three-byte forms
      {"\xED\xA0\x80", r + r + r},          // nor surrogates
      {"\xF4\x90\x80\x80", r + r + r + r},  // nor anything above U+10FFFF
      {"\xE2\x82\xE2\x82\xAC", r + "\xE2\x82\xAC"},
      {"\xFF\xFE", r + r},
  };
  for (const auto& [bytes, repaired] : cases) {
    SCOPED_TRACE(repaired);
    EXPECT_EQ(repaired_utf8(bytes), repaired);
    EXPECT_EQ(encoded_utf8(decoded_utf8(bytes)), repaired);
    EXPECT_EQ(is_valid_utf8(bytes), bytes == repaired);
    std::string one_by_one;
    for (std::size_t pos = 0; pos < bytes.size();) append_utf8(one_by_one, next_scalar(bytes, pos));
    EXPECT_EQ(one_by_one, repaired);
  }
}

TEST(Text, PercentDecodingLeavesWhatIsNoEscape) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a%20b", "a b"},
      {"%41%6a%6A", "Ajj"},
      {"%", "%"},
      {"%4", "%4"},
      {"%4g%g4", "%4g%g4"},
      {"100%", "100%"},
      {"%00%FF", std::string("\0\xFF", 2)},  // bytes, not text
      {"%2541", "%41"},                      // decoded once
  };
  for (const auto& [encoded, decoded] : cases)
    EXPECT_EQ(percent_decoded(encoded), decoded) << encoded;
}

}  // namespace
}  // namespace webshell::text
