#include "core/json_text.h"

#include <gtest/gtest.h>

#include <string>

namespace webshell {
namespace {

TEST(JsonText, WritesWhatNlohmannReadsBack) {
  const nlohmann::json values[] = {
      nullptr, true, 0, -12, 18446744073709551615ULL, 1.5, "",
      std::string("quote \" backslash \\ slash / tab \t nl \n cr \r bs \b ff \f") +
          std::string(1, '\0') + "\x01\x1f\x7f é 😀 \xE2\x80\xA8",
      nlohmann::json::array({1, "a", nullptr, nlohmann::json::object()}),
      nlohmann::json{{"k", {{"nested", nlohmann::json::array({true})}}}, {"é", 2}},
      std::string(100000, 'x') + "\"" + std::string(13, 'y'),  // the word-at-a-time path
  };
  for (const auto& value : values) {
    const std::string text = json_text(value);
    EXPECT_EQ(nlohmann::json::parse(text), value) << text.substr(0, 200);
  }
}

TEST(JsonText, EscapesFoundInEveryWordPosition) {
  for (std::size_t at = 0; at < 24; ++at) {
    std::string text(24, 'a');
    text[at] = '"';
    EXPECT_EQ(json_text(text), nlohmann::json(text).dump()) << at;
    text[at] = '\x05';
    EXPECT_EQ(json_text(text), nlohmann::json(text).dump()) << at;
  }
}

TEST(ValidUtf8, ReplacesEachIllFormedSubpart) {
  struct Case {
    std::string in, out;
  };
  const std::string R = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"plain é 😀", "plain é 😀"},
      {"a\xFF" "b", "a" + R + "b"},
      {"\xC3", R},                                    // truncated at the end
      {"\xE2\x82", R},                                // one subpart, one replacement
      {"\xED\xA0\x80", R + R + R},                    // an encoded surrogate
      {"\xF0\x9F\x98", R},                            // truncated four-byte sequence
      {"\xC0\xAF", R + R},                            // overlong
      {"\xF4\x90\x80\x80", R + R + R + R},            // above U+10FFFF
      {"x\xE2\x82y", "x" + R + "y"},
  };
  for (const auto& c : cases) EXPECT_EQ(valid_utf8(c.in), c.out) << c.in;
  EXPECT_EQ(json_text(std::string("a\xFF")), "\"a" + R + "\"");
}

}  // namespace
}  // namespace webshell
