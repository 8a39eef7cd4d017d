#include "webshell/text.h"

namespace webshell::text {

namespace {

// Decodes the sequence at bytes[pos] (pos < size) and moves pos past it, or past the maximal
// ill-formed subpart. `whole` says which.
char32_t decode_at(std::string_view bytes, std::size_t& pos, bool& whole) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(pos++);
  whole = lead < 0x80;
  if (whole) return lead;
  std::size_t length = 0;
  char32_t scalar = 0;
  unsigned char low = 0x80;  // the range the second byte must fall in
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    scalar = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    scalar = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // U+D800..U+DFFF are not scalar values
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    scalar = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return kReplacementScalar;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (pos >= bytes.size()) return kReplacementScalar;
    const unsigned char next = byte(pos);
    if (next < low || next > high) return kReplacementScalar;
    low = 0x80;
    high = 0xBF;
    scalar = (scalar << 6) | (next & 0x3F);
    ++pos;
  }
  whole = true;
  return scalar;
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

char32_t next_scalar(std::string_view bytes, std::size_t& pos) {
  bool whole = false;
  return decode_at(bytes, pos, whole);
}

bool is_valid_utf8(std::string_view bytes) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
      ++pos;
      continue;
    }
    bool whole = false;
    decode_at(bytes, pos, whole);
    if (!whole) return false;
  }
  return true;
}

void append_repaired_utf8(std::string& out, std::string_view bytes) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t start = pos;
    bool whole = false;
    decode_at(bytes, pos, whole);
    if (whole)
      out.append(bytes.substr(start, pos - start));
    else
      out.append(kReplacement);
  }
}

std::string repaired_utf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  append_repaired_utf8(text, bytes);
  return text;
}

std::u32string decoded_utf8(std::string_view bytes) {
  std::u32string scalars;
  scalars.reserve(bytes.size());
  std::size_t pos = 0;
  while (pos < bytes.size()) scalars.push_back(next_scalar(bytes, pos));
  return scalars;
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

std::string encoded_utf8(std::u32string_view scalars) {
  std::string out;
  out.reserve(scalars.size());
  for (const char32_t scalar : scalars) append_utf8(out, scalar);
  return out;
}

std::string repaired_utf8(std::u16string_view units) {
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
