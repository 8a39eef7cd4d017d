#include "wpt_data.h"

#include <fstream>
#include <sstream>

namespace url_test {
namespace {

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

}  // namespace

std::string load_wpt_json(std::string_view name) {
  std::ifstream file(std::string(WPT_DIR) + "/" + std::string(name), std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return repair_surrogate_escapes(text.str());
}

std::map<std::string, std::string> load_expected_failures() {
  std::map<std::string, std::string> out;
  std::ifstream file(URL_EXPECTED_FAILURES);
  std::string line;
  simdjson::dom::parser parser;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t tab1 = line.find('\t');
    const std::size_t tab2 = line.find('\t', tab1 + 1);
    if (tab1 == std::string::npos || tab2 == std::string::npos) continue;
    const std::string json = line.substr(tab1 + 1, tab2 - tab1 - 1);
    std::string_view input;
    if (parser.parse(json).get_string().get(input) != simdjson::SUCCESS) continue;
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
