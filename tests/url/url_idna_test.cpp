// Domain to ASCII by pieces against UTS #46 over the whole domain: the same answer for the
// cases where the two could part (the bidi rule, which spans labels; labels of every ASCII
// byte; pieces of many labels), and a host of many short labels in time that does not blow up.
#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/uidna.h>
#include <unicode/utf16.h>

#include <random>
#include <string>
#include <vector>

#include "url_detail.h"
#include "uts46.h"
#include "webshell/url/url.h"

namespace {

using webshell::url::domain_to_ascii;

// Domain to ASCII as it was before pieces: one UTS #46 call for the whole domain.
std::optional<std::string> whole_domain_to_ascii(const std::string& domain, bool strict) {
  bool ascii = true;
  for (const char c : domain) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii && !strict) {
    std::string out;
    if (!webshell::url::detail::ascii_domain_to_ascii(domain, out)) return std::nullopt;
    return out;
  }
  auto mapped = webshell::url::detail::uts46_to_ascii(domain, strict);
  if (!mapped || mapped->empty()) return std::nullopt;
  for (const char c : *mapped) {
    if (webshell::url::detail::is_forbidden_domain_code_point(static_cast<unsigned char>(c))) {
      return std::nullopt;
    }
  }
  return *mapped;
}

void expect_same_as_whole(const std::string& domain, bool strict = false) {
  const auto by_pieces = domain_to_ascii(domain, strict);
  const auto whole = whole_domain_to_ascii(domain, strict);
  ASSERT_EQ(by_pieces.has_value(), whole.has_value())
      << "\"" << domain << "\" strict=" << strict
      << (by_pieces ? " pieces: " + *by_pieces : " pieces failed")
      << (whole ? " whole: " + *whole : " whole failed");
  if (whole) {
    EXPECT_EQ(*by_pieces, *whole) << domain;
  }
}

std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// A right-to-left label anywhere makes every label meet the bidi rule: an ASCII label that
// starts with a digit or ends with a hyphen, an "xn--" label, a letter that maps to Hebrew,
// Arabic numbers; near each other and 200 labels (several pieces) apart.
TEST(UrlIdna, BidiRuleSpansLabelsAndPieces) {
  const std::string alef = "\xD7\x90";           // U+05D0
  const std::string alef_symbol = "\xE2\x84\xB5";  // U+2135, maps to U+05D0
  const std::string arabic_one = "\xD9\xA1";     // U+0661, AN
  const std::string e_acute = "\xC3\xA9";
  const std::string far = repeat(e_acute + ".", 200);
  const std::vector<std::string> cases = {
      alef,
      "a." + alef,
      "1a." + alef,
      alef + ".1a",
      "a-." + alef,
      alef + ".a-",
      e_acute + "." + alef,
      "1" + e_acute + "." + alef,
      e_acute + "-." + alef,
      "xn--4db.1a." + e_acute,
      "xn--4db." + e_acute,
      "1a.xn--4db." + e_acute,
      "1a." + e_acute,
      alef_symbol + ".1a",
      alef_symbol + ".a",
      arabic_one + ".a",
      arabic_one + e_acute,
      far + alef + ".1a",
      "1a." + far + alef,
      far + "1" + e_acute + "." + far + alef,
      far + "a." + far + alef + "." + far,
      alef + "1." + far,
      "ab." + alef + "\xD7\x91",
      alef + "a",
      alef + "." + "\xE2\x80\x8D" + e_acute,  // ZWJ: CheckJoiners, per label
  };
  for (const std::string& domain : cases) expect_same_as_whole(domain);
}

// Every ASCII byte inside an ASCII label next to a non-ASCII one, at the start, middle and end
// of the label; and upper case, "xn--" and empty labels.
TEST(UrlIdna, AsciiLabelsBesideUnicodeLabels) {
  for (int c = 1; c < 0x80; ++c) {
    if (c == '.') continue;
    const std::string ch(1, static_cast<char>(c));
    for (const std::string& label : {ch + "ab", "a" + ch + "b", "ab" + ch}) {
      expect_same_as_whole(label + ".\xC3\xA9");
      expect_same_as_whole("\xC3\xA9." + label);
      expect_same_as_whole("\xD7\x90." + label);
    }
  }
  for (const std::string domain :
       {"EXAMPLE.\xC3\xA9", "XN--9CA.\xC3\xA9", "xn--a.\xC3\xA9", "a..\xC3\xA9", "\xC3\xA9.",
        "\xC3\xA9..", ".\xC3\xA9", "xn--.\xC3\xA9", "ab--c.\xC3\xA9", "\xE3\x80\x82\xC3\xA9"}) {
    expect_same_as_whole(domain);
  }
}

// Random domains of labels picked from a pool of the troublesome kinds, up to 400 labels.
TEST(UrlIdna, RandomDomainsMatchTheWholeDomainAnswer) {
  const std::vector<std::string> pool = {
      "a",        "1a",         "a-",           "\xC3\xA9",     "\xD7\x90",     "\xD9\xA1",
      "xn--4db",  "xn--9ca",    "\xE2\x84\xB5", "A",            "",             "\xC3\x9F",
      "xn--zz",   "\xCC\x81x",  "\xEF\xBC\xA1", "\xE3\x80\x82", "b\xD7\x90",    "\xD8\xA7\xD9\xA1",
      "x_y",      "\xE2\x91\xB4"};
  std::mt19937 rng(7);
  for (int round = 0; round < 600; ++round) {
    const int labels = std::uniform_int_distribution<int>(1, round % 10 == 0 ? 400 : 6)(rng);
    std::string domain;
    for (int i = 0; i < labels; ++i) {
      if (i > 0) domain += '.';
      domain += pool[std::uniform_int_distribution<std::size_t>(0, pool.size() - 1)(rng)];
    }
    expect_same_as_whole(domain);
    if (round % 3 == 0) expect_same_as_whole(domain, true);
  }
}

// beStrict on a long domain: what maps to more than 254 bytes fails, what ignorable code points
// shrink to a short name succeeds as before.
TEST(UrlIdna, StrictLongDomains) {
  expect_same_as_whole(repeat("\xC3\xA9.", 500), true);
  expect_same_as_whole(repeat("\xC2\xAD", 800) + "\xC3\xA9.com", true);  // U+00AD is ignored
  expect_same_as_whole(repeat("\xC2\xAD", 800) + "a_b.\xC3\xA9", true);
}

// The blocks that may_map_to_bidi names hold every code point that is, or maps to, one of bidi
// class R, AL or AN.
TEST(UrlIdna, RightToLeftBlocksCoverEveryMapping) {
  UErrorCode status = U_ZERO_ERROR;
  UIDNA* idna = uidna_openUTS46(UIDNA_NONTRANSITIONAL_TO_UNICODE, &status);
  ASSERT_TRUE(U_SUCCESS(status));
  const auto rtl = [](UChar32 c) {
    const auto d = u_charDirection(c);
    return d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC || d == U_ARABIC_NUMBER;
  };
  int missed = 0;
  for (UChar32 c = 0x80; c < 0x110000; ++c) {
    if (c >= 0xD800 && c < 0xE000) continue;
    bool is_rtl = rtl(c);
    if (!is_rtl) {
      UChar src[2];
      int32_t n = 0;
      U16_APPEND_UNSAFE(src, n, c);
      UChar dst[64];
      UIDNAInfo info = UIDNA_INFO_INITIALIZER;
      status = U_ZERO_ERROR;
      const int32_t len = uidna_labelToUnicode(idna, src, n, dst, 64, &info, &status);
      for (int32_t i = 0; U_SUCCESS(status) && i < len;) {
        UChar32 d;
        U16_NEXT(dst, i, len, d);
        is_rtl = is_rtl || rtl(d);
      }
    }
    if (is_rtl && !webshell::url::detail::may_map_to_bidi(static_cast<char32_t>(c))) {
      ADD_FAILURE() << "U+" << std::hex << c << " is right-to-left but not in the blocks";
      if (++missed > 10) break;
    }
  }
  uidna_close(idna);
}

// Many labels: a host of 64 Ki "é." labels is read (by pieces, it takes milliseconds; in one
// call it took seconds), and so is its set_hostname.
TEST(UrlIdna, HostOfManyLabels) {
  const std::string host = repeat("\xC3\xA9.", 1 << 16);
  auto url = webshell::url::parse("https://" + host + "/");
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->hostname(), repeat("xn--9ca.", 1 << 16));
  EXPECT_TRUE(url->set_hostname("a." + host));
  EXPECT_EQ(url->hostname().size(), 2 + 8 * (std::size_t{1} << 16));
}

TEST(UrlIdna, DomainToUnicode) {
  using webshell::url::domain_to_unicode;
  EXPECT_EQ(domain_to_unicode("xn--bcher-kva.de"), "b\xC3\xBC"
                                                   "cher.de");
  EXPECT_EQ(domain_to_unicode("XN--BCHER-KVA.Example.COM"), "b\xC3\xBC"
                                                            "cher.example.com");
  EXPECT_EQ(domain_to_unicode("xn--4db.xn--9ca."), "\xD7\x90.\xC3\xA9.");
  // Invalid "xn--" labels are shown as they are.
  EXPECT_EQ(domain_to_unicode("xn--a.example"), "xn--a.example");
  EXPECT_EQ(domain_to_unicode("xn--abc-.example"), "xn--abc-.example");  // decodes to ASCII
  EXPECT_EQ(domain_to_unicode(""), "");
  EXPECT_EQ(domain_to_unicode("a..b"), "a..b");
  // What to_ascii answers comes back.
  for (const std::string unicode : {"m\xC3\xBCnchen.de", "\xE4\xBE\x8B\xE3\x81\x88.jp",
                                    "\xD7\x90\xD7\x91.example"}) {
    EXPECT_EQ(domain_to_unicode(domain_to_ascii(unicode).value()), unicode);
  }
}

}  // namespace
