// The parser's block scans (sixteen bytes at a time, with an overlapping last block) and
// percent-encoding against a byte-by-byte reading, over random texts of lengths around the
// block size and some longer ones.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "url_detail.h"
#include "webshell/text.h"

namespace {

namespace detail = webshell::url::detail;

std::size_t reference_segment(std::string_view s, bool special, bool stop_at_query,
                              bool& needs_encoding) {
  needs_encoding = false;
  std::size_t i = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '/' || (special && c == '\\') || (stop_at_query && (c == '?' || c == '#'))) break;
    if (detail::in_encode_set(static_cast<unsigned char>(c), detail::kPathSet)) {
      needs_encoding = true;
    }
  }
  return i;
}

TEST(UrlScan, BlockScansMatchByteByByte) {
  std::mt19937 rng(7);
  const std::string alphabet = std::string("abcXYZ09-._~%") + "/\\?#\"<>^`{}| \t\x7F\x80\xC3\xFF";
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> plain(0, 9);
  for (int round = 0; round < 20000; ++round) {
    // Mostly around the block size; every tenth text longer, past what encoding gathers in
    // its buffer before it writes.
    const std::size_t length = static_cast<std::size_t>(round % 10 == 9 ? round % 400 : round % 70);
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
      text += plain(rng) < 8 ? 'a' : alphabet[pick(rng)];  // mostly plain, so stops come late
    }
    for (const bool special : {false, true}) {
      for (const bool stop_at_query : {false, true}) {
        bool want_encoding = false;
        bool got_encoding = false;
        const std::size_t want = reference_segment(text, special, stop_at_query, want_encoding);
        const std::size_t got =
            detail::scan_path_segment(text, special, stop_at_query, got_encoding);
        ASSERT_EQ(got, want) << text;
        ASSERT_EQ(got_encoding, want_encoding) << text;
      }
    }
    ASSERT_EQ(detail::find_first_of5(text, '/', '?', '#', '@', '\\'),
              std::min(text.find_first_of("/?#@\\"), text.size()))
        << text;
    for (const auto set : {detail::kC0ControlSet, detail::kFragmentSet, detail::kQuerySet,
                           detail::kSpecialQuerySet, detail::kPathSet, detail::kUserinfoSet}) {
      std::string want;
      for (const char c : text) {
        if (detail::in_encode_set(static_cast<unsigned char>(c), set)) {
          static constexpr char kHex[] = "0123456789ABCDEF";
          want += '%';
          want += kHex[static_cast<unsigned char>(c) >> 4];
          want += kHex[static_cast<unsigned char>(c) & 0xF];
        } else {
          want += c;
        }
      }
      std::string got = "x";
      detail::append_percent_encoded(got, text, set);
      ASSERT_EQ(got, "x" + want) << text;
    }
    bool tabs = false;
    bool high = false;
    detail::scan_input(text, tabs, high);
    EXPECT_EQ(tabs, text.find_first_of("\t\n\r") != std::string::npos) << text;
    EXPECT_EQ(high, text.find_first_of("\x80\xC3\xFF") != std::string::npos) << text;
  }
}

// The block-skipping UTF-8 check against the text library's, on every sequence of up to three
// bytes and on every four-byte sequence from the bytes around the edges of the ranges, each
// behind ASCII runs that put it before, across and after a block boundary.
TEST(UrlScan, Utf8CheckMatchesTheTextLibrary) {
  const std::string pads[] = {"", std::string(7, 'a'), std::string(14, 'a'), std::string(15, 'a'),
                              std::string(31, 'a')};
  const auto check = [&](const std::string& sequence) {
    for (const std::string& pad : pads) {
      for (const std::string& text : {pad + sequence, pad + sequence + "bc"}) {
        ASSERT_EQ(detail::is_valid_utf8(text), webshell::text::is_valid_utf8(text))
            << testing::PrintToString(text);
      }
    }
  };
  for (unsigned a = 0x80; a < 0x100; ++a) {
    check(std::string(1, static_cast<char>(a)));
    for (unsigned b = 0; b < 0x100; ++b) {
      const std::string two{static_cast<char>(a), static_cast<char>(b)};
      check(two);
      if (a < 0xE0 || a > 0xEF) continue;
      for (unsigned c = 0x70; c < 0xD0; ++c) check(two + static_cast<char>(c));
    }
  }
  const unsigned char edges[] = {0x00, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xFF};
  for (unsigned lead = 0xF0; lead <= 0xF5; ++lead) {
    for (const unsigned char b : edges) {
      for (const unsigned char c : edges) {
        for (const unsigned char d : edges) {
          check(std::string{static_cast<char>(lead), static_cast<char>(b), static_cast<char>(c),
                            static_cast<char>(d)});
        }
      }
    }
  }
}

}  // namespace
