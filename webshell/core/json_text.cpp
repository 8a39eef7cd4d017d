// JSON text writer for bridge replies.
#include "core/json_text.h"

#include <cstdint>
#include <charconv>
#include <cstring>
#include <iterator>

#include <nlohmann/json.hpp>

#include <simdjson.h>

#include "webshell/text.h"

namespace webshell {

namespace {

// Serializes a Json tree into one growing string. append_value visits the value with ValueWriter,
// which calls append_value again for nested items and sends strings and keys through
// append_string. That function checks the UTF-8 first and only then lets append_escaped scan eight
// bytes at a time, with these two masks addressing the lowest and highest bit of each byte.
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

// True when one of the eight bytes of `w` is below 0x20, a quote or a backslash.
bool needs_escape(std::uint64_t w) {
  // A zero byte borrows in the subtraction and gets its high bit set; XOR with a repeated
  // character turns a match into such a zero.
  auto has_zero = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
  // 0x1F - 0x20 sets the high bit, while ~w clears it for bytes from 0x80 up, so UTF-8 text
  // passes. A borrow leaves only a byte that is itself below 0x20, so a false mark never appears
  // without a true one.
  const std::uint64_t low = (w - kOnes * 0x20) & ~w & kHighs;
  return low != 0 || has_zero(w ^ (kOnes * '"')) != 0 || has_zero(w ^ (kOnes * '\\')) != 0;
}

void append_escaped(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::size_t i = 0;
  std::size_t run = 0;  // start of the bytes not yet copied
  while (i < text.size()) {
    if (i + 8 <= text.size()) {
      std::uint64_t w;
      std::memcpy(&w, text.data() + i, 8);
      if (!needs_escape(w)) {
        // Skipped bytes are not copied yet: run stays behind, and the whole stretch is appended at
        // the next escape or at the end.
        i += 8;
        continue;
      }
    }
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') {
      ++i;
      continue;
    }
    out.append(text.data() + run, i - run);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
    run = ++i;
  }
  out.append(text.data() + run, text.size() - run);
}

void append_string(std::string& out, std::string_view text) {
  // Invalid text takes the slower library path, whose replace handler substitutes bad bytes where
  // the default one would throw; that output already has its quotes.
  if (!simdjson::validate_utf8(text.data(), text.size())) {
    out += nlohmann::json(std::string(text))
               .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return;
  }
  out.reserve(out.size() + text.size() + 2);
  out += '"';
  append_escaped(out, text);
  out += '"';
}

void append_number(std::string& out, auto number) {
  // The longest 64-bit integers, such as -9223372036854775808, take 20 characters, so to_chars
  // cannot run out of room and its error code is not read.
  char digits[24];
  const auto end = std::to_chars(std::begin(digits), std::end(digits), number).ptr;
  out.append(digits, end);
}

// Declared ahead because ValueWriter and append_value call each other; the recursion goes as deep
// as the value is nested.
void append_value(std::string& out, const Json& value);

struct ValueWriter {
  std::string& out;
  void operator()(std::nullptr_t) const { out += "null"; }
  void operator()(bool flag) const { out += flag ? "true" : "false"; }
  void operator()(std::int64_t number) const { append_number(out, number); }
  void operator()(std::uint64_t number) const { append_number(out, number); }
  // Shortest text that reads back to the same double, ".0" on whole numbers, null for NaN
  // and the infinities.
  void operator()(double number) const { out += nlohmann::json(number).dump(); }
  void operator()(const std::string& text) const { append_string(out, text); }
  void operator()(const Json::Array& items) const {
    out += '[';
    bool first = true;
    for (const auto& item : items) {
      if (!first) out += ',';
      first = false;
      append_value(out, item);
    }
    out += ']';
  }
  void operator()(const Json::Bytes& bytes) const {
    // Up to three digits and a comma per byte, plus the brackets, so the loop does not reallocate:
    // bytes 0 and 255 give [0,255].
    out.reserve(out.size() + bytes.size() * 4 + 2);
    out += '[';
    bool first = true;
    for (const std::uint8_t byte : bytes) {
      if (!first) out += ',';
      first = false;
      append_number(out, static_cast<unsigned>(byte));
    }
    out += ']';
  }
  // Members are written in stored order; nothing is sorted here.
  void operator()(const Json::Object& members) const {
    out += '{';
    bool first = true;
    for (const auto& [key, member] : members) {
      if (!first) out += ',';
      first = false;
      append_string(out, key);
      out += ':';
      append_value(out, member);
    }
    out += '}';
  }
};

void append_value(std::string& out, const Json& value) { std::visit(ValueWriter{out}, value.data()); }

}  // namespace

std::string valid_utf8(std::string text) {
  if (simdjson::validate_utf8(text.data(), text.size())) return text;
  return text::repaired_utf8(text);
}

std::string json_text(const Json& value) {
  std::string out;
  append_value(out, value);
  return out;
}

std::string Json::text() const { return json_text(*this); }

std::string json_string_text(std::string_view text) {
  std::string out;
  append_string(out, text);
  return out;
}

}  // namespace webshell
