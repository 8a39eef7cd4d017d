#include "base64.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "reference_base64.h"

namespace orlix {
namespace {

std::optional<std::string> decode(std::string_view text) {
  std::vector<unsigned char> out(base64_decoded_capacity(text.size()));
  const auto size = decode_base64(text, out.data());
  if (!size) return std::nullopt;
  EXPECT_LE(*size, out.size());
  return std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(*size));
}

struct Case {
  const char* text;
  std::optional<std::string> bytes;  // nullopt: "bad base64"
};

TEST(Base64, DecodesByTheRules) {
  const std::vector<Case> cases = {
      {"QUJD", "ABC"},
      {"QUI", "AB"},
      {"QQ", "A"},
      {"Q", ""},
      {"", ""},
      {"QUJD\nRUY=", "ABCEF"},
      {"QQ==QUJD", "A"},
      {"QU*D", std::nullopt},
      {" Q\tU\rJ\nD ", "ABC"},       // white space anywhere, also inside a quantum
      {"QUJD=*not base64*", "ABC"},  // whatever follows the first "=" is ignored
      {"=QUJD", ""},
      {"QUJD-", std::nullopt},  // the URL-safe alphabet is not accepted
      {"QUJD_", std::nullopt},
      {"QUJD\v", std::nullopt},        // only tab, LF, CR and space are white space
      {"QUJD\xC3\xA9", std::nullopt},  // nor any byte above 0x7F
      {"////", "\xFF\xFF\xFF"},
      {"++++", "\xFB\xEF\xBE"},
      {"AAAA", std::string("\0\0\0", 3)},
      {"QR==", "A"},       // leftover bits are dropped, not checked
      {"QUJDRA", "ABCD"},  // no length check
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode(c.text), c.bytes) << '"' << c.text << '"';
    EXPECT_EQ(reference::decode_base64(c.text), c.bytes) << '"' << c.text << '"';
  }
}

// Long texts reach the block paths; white space, "=" and bad characters at every kind of
// position must give exactly what the one-character-at-a-time rules give.
TEST(Base64, LongTextsMatchTheRules) {
  static const std::string alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::mt19937 random(20261231);
  for (int round = 0; round < 3000; ++round) {
    const std::size_t length = random() % 400;
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text.push_back(alphabet[random() % 64]);
    const int extras = static_cast<int>(random() % 4);
    for (int e = 0; e < extras && !text.empty(); ++e) {
      static const char kExtras[] = {'\n', ' ', '\t', '\r', '=', '*', '\x80', '\0', '-'};
      text[random() % text.size()] = kExtras[random() % sizeof(kExtras)];
    }
    ASSERT_EQ(decode(text), reference::decode_base64(text)) << round;
  }
}

TEST(Base64, LineWrappedTextDecodesWhole) {
  std::string bytes;
  for (int i = 0; i < 10000; ++i) bytes.push_back(static_cast<char>(i * 7 + i / 255));
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const auto b = [&](std::size_t k) {
      return k < bytes.size() ? static_cast<unsigned char>(bytes[k]) : 0u;
    };
    const unsigned group = b(i) << 16 | b(i + 1) << 8 | b(i + 2);
    const std::size_t chars = std::min<std::size_t>(4, (bytes.size() - i) * 4 / 3 + 1);
    for (std::size_t k = 0; k < chars; ++k) text.push_back(alphabet[(group >> (18 - 6 * k)) & 63]);
    if ((i / 3 + 1) % 19 == 0) text += "\r\n";
  }
  EXPECT_EQ(decode(text), bytes);
}

// The opening run of alphabet characters, against a character-by-character count, with the
// first other character at every position of the 32-character blocks and beyond them.
TEST(Base64, AlphabetRunStopsAtTheFirstOtherCharacter) {
  static const std::string alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const auto reference_run = [](std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && alphabet.find(text[i]) != std::string::npos) ++i;
    return i;
  };
  std::mt19937 random(7);
  for (std::size_t length : {0, 1, 31, 32, 33, 64, 100, 1000}) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text.push_back(alphabet[random() % 64]);
    EXPECT_EQ(base64_alphabet_run(text), length);
    for (std::size_t at = 0; at < length; ++at) {
      for (char stop : {'=', '\n', ' ', '*', '\0', '\x80', '\xFF', '@', '[', '`', '{', ',', '.'}) {
        std::string changed = text;
        changed[at] = stop;
        ASSERT_EQ(base64_alphabet_run(changed), reference_run(changed)) << length << " " << at;
      }
    }
  }
}

}  // namespace
}  // namespace orlix
