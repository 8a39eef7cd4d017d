/*
 * Holds the JSON writer to nlohmann's output: a table of values is built once with each library,
 * and the two texts must agree byte for byte. Further tests cover what that comparison leaves
 * open: growing a value in place, equality across number kinds and byte storage, and the repair of
 * ill-formed UTF-8. The repair is checked both on its own and through the string writer, which
 * must give the same replacements inside its quotes.
 */
#include "core/json_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace webshell {
namespace {

// The NUL is appended as a one-character string because building a std::string from a literal
// stops at the first NUL. The last piece adds control bytes without a short escape, DEL, a
// two-byte and a four-byte character, and U+2028.
const std::string kAwkward =
    std::string("quote \" backslash \\ slash / tab \t nl \n cr \r bs \b ff \f") + std::string(1, '\0') +
    "\x01\x1f\x7f é 😀 \xE2\x80\xA8";

// Each kind of value, built with Json and with nlohmann the way command bodies used to build
// it: the texts must be the same, byte for byte.
TEST(JsonText, WritesWhatNlohmannWrote) {
  struct Case {
    const char* what;
    Json ours;
    nlohmann::json theirs;
  };
  const std::vector<std::uint8_t> bytes{0, 7, 255};
  // A braced list becomes an object only when each element is a pair starting with a string, so
  // {1, {"a", 2}} is the array [1,["a",2]], and Json::array is needed to keep pairs as arrays.
  // Keys sort by byte: the repeated-key case gives {"B":4,"a":2,"z":1,"é":3}, where 2 stays and 5
  // is dropped.
  const Case cases[] = {
      {"null", nullptr, nullptr},
      {"default", Json(), nlohmann::json()},
      {"true", true, true},
      {"false", false, false},
      {"zero", 0, 0},
      {"negative", -12, -12},
      {"int64 min", std::numeric_limits<std::int64_t>::min(),
       std::numeric_limits<std::int64_t>::min()},
      {"uint64 max", 18446744073709551615ULL, 18446744073709551615ULL},
      {"unsigned char", std::uint8_t{200}, std::uint8_t{200}},
      {"half", 1.5, 1.5},
      {"whole double", 2.0, 2.0},
      {"float", 1.1F, 1.1F},
      {"tiny", 1e-7, 1e-7},
      {"huge", 1e300, 1e300},
      {"negative zero", -0.0, -0.0},
      {"third", 1.0 / 3, 1.0 / 3},
      {"nan", std::nan(""), std::nan("")},
      {"infinity", std::numeric_limits<double>::infinity(),
       std::numeric_limits<double>::infinity()},
      {"empty string", "", ""},
      {"escapes", kAwkward, kAwkward},
      {"invalid utf-8", std::string("a\xFF" "b\xC3"), std::string("a\xFF" "b\xC3")},
      {"long string", std::string(100000, 'x') + "\"" + std::string(13, 'y'),
       std::string(100000, 'x') + "\"" + std::string(13, 'y')},
      {"byte vector", bytes, bytes},
      {"empty array", Json::array(), nlohmann::json::array()},
      {"empty object", Json::object(), nlohmann::json::object()},
      {"array", Json::array({1, "a", nullptr, Json::object()}),
       nlohmann::json::array({1, "a", nullptr, nlohmann::json::object()})},
      {"array of pairs", Json::array({{"a", 1}, {"b", 2}}),
       nlohmann::json::array({{"a", 1}, {"b", 2}})},
      {"list that is no object", {1, {"a", 2}}, {1, {"a", 2}}},
      {"keys sorted, first of two kept", {{"z", 1}, {"a", 2}, {"é", 3}, {"B", 4}, {"a", 5}},
       {{"z", 1}, {"a", 2}, {"é", 3}, {"B", 4}, {"a", 5}}},
      {"nested", {{"k", {{"nested", Json::array({true})}}}, {"é", 2}},
       {{"k", {{"nested", nlohmann::json::array({true})}}}, {"é", 2}}},
      {"key that needs escaping", {{std::string("q\"\n\xFF"), 1}},
       {{std::string("q\"\n\xFF"), 1}}},
  };
  // Indent -1 gives compact text and the false leaves non-ASCII characters unescaped. The replace
  // handler is needed for the ill-formed strings, on which dump would otherwise throw.
  for (const auto& c : cases) {
    EXPECT_EQ(c.ours.text(),
              c.theirs.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))
        << c.what;
  }
  // Fixed texts, independent of nlohmann: a whole double keeps its ".0", so it still reads back as
  // a double.
  EXPECT_EQ(Json(2.0).text(), "2.0");
  EXPECT_EQ(Json({{"b", 1}, {"a", Json::array({1.5, "x"})}}).text(), R"({"a":[1.5,"x"],"b":1})");
}

// 24 bytes are three words of eight, so the character to escape lands once on each offset of each
// word, with plain letters everywhere else.
TEST(JsonText, EscapesFoundInEveryWordPosition) {
  for (std::size_t at = 0; at < 24; ++at) {
    std::string text(24, 'a');
    text[at] = '"';
    EXPECT_EQ(json_string_text(text), nlohmann::json(text).dump()) << at;
    text[at] = '\x05';
    EXPECT_EQ(json_string_text(text), nlohmann::json(text).dump()) << at;
  }
}

TEST(Json, BuildsArraysAndObjectsInPlace) {
  Json list;  // null becomes an array on the first push
  list.push_back(1);
  // The outer braces are the list of members and the inner ones a single pair, so this pushes an
  // object, not an array.
  list.push_back({{"label", "main"}});
  EXPECT_EQ(list.text(), R"([1,{"label":"main"}])");

  Json object;  // and an object on the first member
  object["width"] = 3;
  object["height"] = 4;
  object["width"] = 5;  // an existing member is replaced
  EXPECT_EQ(object.text(), R"({"height":4,"width":5})");

  // 1000 characters are too long for a string's internal buffer, so a move hands over the heap
  // block and its address stays the same. A short string could change address even when moved.
  std::string big(1000, 'x');
  const char* before = big.data();
  Json moved(std::move(big));
  EXPECT_EQ(moved.string()->data(), before);  // taken over, not copied
}

TEST(Json, ComparesByValue) {
  EXPECT_EQ(Json(3), Json(3U));
  // Converted to unsigned, -1 would become exactly this maximum, so the sign has to be part of the
  // comparison.
  EXPECT_NE(Json(-1), Json(std::numeric_limits<std::uint64_t>::max()));
  // Integers and doubles are different kinds even when numerically equal, in line with their
  // different texts, 1 and 1.0.
  EXPECT_NE(Json(1), Json(1.0));
  EXPECT_NE(Json(true), Json(1));
  EXPECT_EQ(Json({{"a", 1}, {"b", {1, 2}}}), Json({{"b", {1, 2}}, {"a", 1}}));
  EXPECT_NE(Json({{"a", 1}}), Json({{"a", 2}}));
  EXPECT_NE(Json("x"), Json(nullptr));
  // Bytes are held one byte an item but are the array of their numbers.
  const Json bytes(std::vector<std::uint8_t>{0, 7, 255});
  EXPECT_TRUE(std::holds_alternative<Json::Bytes>(bytes.data()));
  EXPECT_EQ(bytes, Json::array({0, 7, 255}));
  EXPECT_EQ(Json::array({0, 7, 255}), bytes);
  // 256 fits no byte, so the comparison must not narrow the array's numbers; the next line differs
  // only in length.
  EXPECT_NE(bytes, Json::array({0, 7, 256}));
  EXPECT_NE(bytes, Json::array({0, 7}));
}

TEST(ValidUtf8, ReplacesEachIllFormedSubpart) {
  struct Case {
    std::string in, out;
  };
  // U+FFFD in UTF-8. A subpart is the longest start of a valid sequence: E2 82 could still be
  // completed and yields one replacement, while A0 may not follow ED, so ED, A0 and 80 are
  // replaced one by one.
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
  EXPECT_EQ(json_string_text(std::string("a\xFF")), "\"a" + R + "\"");
}

}  // namespace
}  // namespace webshell
