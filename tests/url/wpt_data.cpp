/*
 * Loads the data files for the URL tests and formats text for their messages. JSON data is read
 * whole and its surrogate escapes are repaired while it is still text, because the JSON reader
 * would otherwise reject the file. The list of expected failures goes through the same file
 * reader, then is split into a map by file name and decoded input. Errors travel as text in
 * std::expected, and load_wpt_json alone turns them into an empty string.
 */
#include "wpt_data.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace url_test {
namespace {

// Answers -1 for a bad digit or too little text. That lies outside both surrogate ranges, so the
// caller copies such an escape unchanged.
int hex4(std::string_view s, std::size_t at) {
  if (at + 4 > s.size()) return -1;
  int v = 0;
  for (std::size_t i = at; i < at + 4; ++i) {
    const char c = s[i];
    v <<= 4;
    if (c >= '0' && c <= '9')
      v |= c - '0';
    else if (c >= 'a' && c <= 'f')
      v |= c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      v |= c - 'A' + 10;
    else
      return -1;
  }
  return v;
}

std::string repair_surrogate_escapes(const std::string& in) {
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '\\' || i + 1 >= in.size()) {
      out += in[i];
      continue;
    }
    if (in[i + 1] != 'u') {
      out += in[i];
      out += in[i + 1];
      ++i;
      continue;
    }
    const int unit = hex4(in, i + 2);
    const bool high = unit >= 0xD800 && unit <= 0xDBFF;
    const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
    // A pair takes twelve characters, i to i + 11. If the second half is not a low surrogate, only
    // the first is replaced, and the next round looks at the other escape.
    if (high && i + 11 < in.size() && in[i + 6] == '\\' && in[i + 7] == 'u') {
      const int next = hex4(in, i + 8);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        out.append(in, i, 12);
        i += 11;
        continue;
      }
    }
    if (high || low) {
      out += "\\uFFFD";
    } else {
      out.append(in, i, 6);
    }
    i += 5;
  }
  return out;
}

std::expected<std::string, std::string> read_file(const std::string& path) {
  // Cleared so that an error left by an earlier call is not reported for this file.
  errno = 0;
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    return std::unexpected("cannot open " + path + ": " +
                           (errno != 0 ? std::strerror(errno) : "unknown error"));
  }
  std::stringstream text;
  text << file.rdbuf();
  // A folder opens, then fails on the first read (EISDIR); no data file is empty.
  if (text.str().empty()) {
    return std::unexpected("cannot read " + path + ": " +
                           (errno != 0 ? std::strerror(errno) : "the file is empty"));
  }
  return text.str();
}

}  // namespace

std::expected<std::string, std::string> read_wpt_json(std::string_view name) {
  auto text = read_file(std::string(WPT_DIR) + "/" + std::string(name));
  if (!text) return text;
  return repair_surrogate_escapes(*text);
}

std::string load_wpt_json(std::string_view name) { return read_wpt_json(name).value_or(""); }

std::expected<std::map<std::string, std::string>, std::string> load_expected_failures() {
  const auto text = read_file(URL_EXPECTED_FAILURES);
  if (!text) return std::unexpected(text.error());
  std::map<std::string, std::string> out;
  std::istringstream lines(*text);
  std::string line;
  // `input` points into this parser's storage until the next parse, so each round copies it into
  // the key.
  simdjson::dom::parser parser;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    const std::size_t tab1 = line.find('\t');
    const std::size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
    std::string_view input;
    // A missing first tab leaves tab2 at npos too, so this one test covers both tabs and comes
    // before the substr calls.
    if (tab2 == std::string::npos ||
        parser.parse(line.substr(tab1 + 1, tab2 - tab1 - 1)).get_string().get(input) !=
            simdjson::SUCCESS) {
      return std::unexpected(std::string(URL_EXPECTED_FAILURES) + ":" + std::to_string(number) +
                             ": not <file> TAB <input as a JSON string> TAB <reason>");
    }
    // The input is stored decoded, so its spelling in the list does not matter. A repeated key
    // keeps the last reason.
    out[line.substr(0, tab1) + "\t" + std::string(input)] = line.substr(tab2 + 1);
  }
  return out;
}

std::string printable(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  const auto escape = [&](unsigned v) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(v >> shift) & 0xF];
  };
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (c == '"' || c == '\\') {
        out += '\\';
        out += static_cast<char>(c);
      } else if (c < 0x20 || c == 0x7F) {
        escape(c);
      } else {
        out += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    // Test data is valid UTF-8; decode it loosely for display.
    const int len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    // Keeps the lead byte's payload: the mask is 0x1F, 0x0F or 0x07 for two, three or four bytes.
    unsigned cp = c & (0x3F >> (len - 1));
    for (int k = 1; k < len && i + static_cast<std::size_t>(k) < text.size(); ++k) {
      cp = (cp << 6) | (static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0x3F);
    }
    if (cp >= 0x10000) {
      escape(0xD800 + ((cp - 0x10000) >> 10));
      escape(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      escape(cp);
    }
    i += static_cast<std::size_t>(len);
  }
  return out + "\"";
}

}  // namespace url_test
