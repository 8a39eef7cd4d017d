#include "webshell/text.h"

#include <cstddef>

namespace webshell::text {

namespace {

// How many bytes at the start of `bytes` belong to one sequence: all of it when well formed
// (`*whole` set), else the maximal ill-formed subpart (at least 1).
std::size_t sequence_at(std::string_view bytes, bool* whole) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  *whole = lead < 0x80;
  if (*whole) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;  // the range the second byte must fall in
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
  std::size_t good = 1;
  while (good < length && good < bytes.size()) {
    const auto next = static_cast<unsigned char>(bytes[good]);
    const unsigned char lo = good == 1 ? low : 0x80;
    const unsigned char hi = good == 1 ? high : 0xBF;
    if (next < lo || next > hi) break;
    ++good;
  }
  *whole = length != 0 && good == length;
  return good;
}

}  // namespace

std::string percent_decoded(std::string_view encoded) {
  std::string decoded;
  decoded.reserve(encoded.size());
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    const bool escape = encoded[i] == '%' && i + 2 < encoded.size();
    const int high = escape ? hex_digit(encoded[i + 1]) : -1;
    const int low = high >= 0 ? hex_digit(encoded[i + 2]) : -1;
    if (low < 0) {
      decoded += encoded[i];
      continue;
    }
    decoded += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return decoded;
}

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

std::string repaired_utf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    bool whole = false;
    const std::size_t length = sequence_at(bytes.substr(i), &whole);
    if (whole)
      text.append(bytes.substr(i, length));
    else
      text.append(kReplacement);
    i += length;
  }
  return text;
}

std::string repaired_utf8(std::u16string_view units) {
  constexpr char32_t kReplacementScalar = 0xFFFD;
  std::string text;
  text.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t cp = units[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacementScalar;
    }
    append_utf8(text, cp);
  }
  return text;
}

}  // namespace webshell::text
