/*
 * Checks the pure functions that turn a speech request into an spd-say command line, without
 * starting a process. Tables of inputs and expected results pin the rate scale, the language code,
 * the order of arguments, the length limit on text and the test for blank text. The text cases are
 * written as raw UTF-8 bytes, because the limit counts characters and ill-formed input has to come
 * out well-formed.
 */
#include "speech_arguments.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace orlix {
namespace {

// The expected values follow (rate - 1) x 100, rounded with halves away from zero and held to
// -90..100: 0.875 gives -12.5 and so -13, 3.0 gives 200 and so 100. Infinities land on the limits,
// and NaN counts as the normal rate, 0.
TEST(RateArgument, FollowsTheWorkedTable) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const struct {
    float rate;
    std::int32_t expected;
  } cases[] = {
      {1.0F, 0},     {0.5F, -50},   {0.75F, -25},
      {0.875F, -13}, {1.125F, 13},  {1.25F, 25},
      {1.5F, 50},    {2.0F, 100},   {3.0F, 100},
      {1e30F, 100},  {kInf, 100},   {0.1F, -90},
      {0.05F, -90},  {0.0F, -90},   {-5.0F, -90},
      {-kInf, -90},  {1.994F, 99},  {1.995F, 100},
      {0.105F, -90}, {0.115F, -89}, {std::numeric_limits<float>::quiet_NaN(), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(rate_argument(c.rate), c.expected) << "rate " << c.rate;
}

// Either - or _ ends the code, whichever comes first: zh_Hant-TW is cut at the underscore,
// sr-Latn_RS at the hyphen. Case is kept, and a leading separator leaves an empty code.
TEST(LanguageArgument, KeepsWhatComesBeforeTheFirstSeparator) {
  const struct {
    const char* lang;
    const char* expected;
  } cases[] = {
      {"fa-IR", "fa"}, {"en_US", "en"}, {"de", "de"},         {"FA-ir", "FA"},      {"", ""},
      {"-x", ""},      {"_x", ""},      {"zh_Hant-TW", "zh"}, {"sr-Latn_RS", "sr"},
  };
  for (const auto& c : cases) EXPECT_EQ(language_argument(c.lang), c.expected) << c.lang;
}

TEST(SpeakCommand, PutsTheTextAfterTheEndOfOptions) {
  using V = std::vector<std::string>;
  // Without a language the -l option is left out altogether. The -- keeps a text such as -5
  // degrees from being read as an option.
  EXPECT_EQ(speak_command("-5 degrees", std::nullopt, 1.0F),
            (V{"spd-say", "-r", "0", "--", "-5 degrees"}));
  // A language that reduces to nothing is still passed, as an empty argument after -l, and the
  // blanks around the text are kept.
  EXPECT_EQ(speak_command(" hi ", std::string("-x"), 0.5F),
            (V{"spd-say", "-r", "-50", "-l", "", "--", " hi "}));
  EXPECT_EQ(cancel_command(), (V{"spd-say", "-C"}));
  EXPECT_EQ(probe_command(), (V{"which", "spd-say"}));
}

std::string repeat(std::string_view piece, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += piece;
  return out;
}

// 399 letters and one emoji are 400 characters, though 403 bytes or 401 UTF-16 units, so the emoji
// stays whole and just the b is dropped. The NUL case gives its length explicitly, since a literal
// would end at the NUL.
TEST(CutToScalarValues, CountsCharactersNotBytesOrUnits) {
  const std::string emoji = "\xF0\x9F\x98\x80";  // U+1F600, outside the BMP
  const std::string farsi = "\xD8\xB3";          // U+0633
  const struct {
    std::string text;
    std::string expected;
  } cases[] = {
      {repeat("a", 401), repeat("a", 400)},
      {repeat("a", 400), repeat("a", 400)},
      {"short", "short"},
      {"", ""},
      {repeat(emoji, 401), repeat(emoji, 400)},
      {repeat("a", 399) + emoji + "b", repeat("a", 399) + emoji},
      {repeat(farsi, 500), repeat(farsi, 400)},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cut_to_scalar_values(c.text, kSpokenTextLimit), c.expected)
        << "input of " << c.text.size() << " bytes";
  }
}

// One replacement stands for the longest start of a valid sequence, otherwise for a single byte.
// E2 82 could have been completed and gives one; in ED A0 80 the A0 may not follow ED, so each of
// the three bytes gives its own.
TEST(CutToScalarValues, MendsIllFormedBytesIntoReplacementCharacters) {
  const std::string fffd = "\xEF\xBF\xBD";
  const struct {
    std::string text;
    std::string expected;
  } cases[] = {
      {"a\xED\xA0\x80z", "a" + fffd + fffd + fffd + "z"},  // an encoded lone surrogate
      {"\x80", fffd},                                      // stray continuation byte
      {"\xC0\xAF", fffd + fffd},                           // overlong
      {"\xE2\x82", fffd},                                  // truncated at the end
      {"\xF0\x9F\x98z", fffd + "z"},                       // truncated in the middle
      {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},     // above U+10FFFF
      {"\xFF", fffd},
  };
  for (const auto& c : cases) EXPECT_EQ(cut_to_scalar_values(c.text, 400), c.expected);
  // Each replacement counts as one character.
  EXPECT_EQ(cut_to_scalar_values(repeat("\x80", 500), 400), repeat(fffd, 400));
}

TEST(IsBlank, UsesTheUnicodeWhiteSpaceSet) {
  const char* blank[] = {
      "",
      " \t\n\r\v\f",
      "\xE3\x80\x80",  // U+3000
      "\xC2\x85",
      "\xC2\xA0",
      "\xE1\x9A\x80",              // U+0085, U+00A0, U+1680
      "\xE2\x80\x80\xE2\x80\x8A",  // U+2000, U+200A
      "\xE2\x80\xA8\xE2\x80\xA9",  // U+2028, U+2029
      "\xE2\x80\xAF\xE2\x81\x9F",  // U+202F, U+205F
  };
  const char* not_blank[] = {
      "x",
      " x ",
      "\xE2\x80\x8B",  // U+200B is not white space
      "\x1C\x1D",
      "\x1E\x1F",
      "\xEF\xBB\xBF",  // separators and BOM are not either
      "\xE1\xA0\x8E",  // U+180E, no longer white space
  };
  for (const char* text : blank) EXPECT_TRUE(is_blank(text)) << text;
  for (const char* text : not_blank) EXPECT_FALSE(is_blank(text)) << text;
  // Kept out of the table because its strings end at the first NUL: there this case would turn
  // into the empty string, which is blank.
  EXPECT_FALSE(is_blank(std::string_view("\0", 1)));
}

}  // namespace
}  // namespace orlix
