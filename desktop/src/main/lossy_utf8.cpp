/*
 * Turns bytes or UTF-16 units that may be malformed into well-formed UTF-8, putting U+FFFD where
 * the input is broken instead of failing. The byte overload copies valid sequences unchanged,
 * while the UTF-16 overload decodes to code points and passes them to append_utf8.
 */
#include "lossy_utf8.h"

#include <cstddef>

namespace orlix {

// Does not check `cp`: a surrogate would come out as three bytes, so callers must replace it
// first.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string lossy_utf8(std::string_view bytes) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string text;
  text.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      text.push_back(static_cast<char>(lead));
      ++i;
      continue;
    }
    // Length of the sequence and the range its second byte must fall in.
    std::size_t length = 0;
    // Narrowed below for four leads, to shut out overlong forms (E0, F0), surrogates (ED) and
    // values above U+10FFFF (F4).
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    }
    std::size_t good = 1;  // bytes of the sequence that are well formed so far
    if (length != 0) {
      while (good < length && i + good < bytes.size()) {
        const auto next = static_cast<unsigned char>(bytes[i + good]);
        const unsigned char lo = good == 1 ? low : 0x80;
        const unsigned char hi = good == 1 ? high : 0xBF;
        if (next < lo || next > hi) break;
        ++good;
      }
    }
    if (length != 0 && good == length) {
      text.append(bytes.substr(i, length));
    } else {
      text.append(kReplacement);
    }
    // At least 1, so the loop always advances. E2 82 41 gives good = 2: one U+FFFD replaces E2 82,
    // and 41 is read afresh as "A".
    i += good;
  }
  return text;
}

std::string lossy_utf8(std::u16string_view units) {
  static constexpr char32_t kReplacement = 0xFFFD;
  std::string text;
  text.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t cp = units[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600; the extra ++i skips the low half.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      // A half without its partner; the unit after it is still read on its own.
      cp = kReplacement;
    }
    append_utf8(text, cp);
  }
  return text;
}

}  // namespace orlix
