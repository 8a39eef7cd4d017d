// The UTS #46 step of domain to ASCII on Windows: the system's IdnToAscii (normaliz.dll), which
// maps and checks by the system's own IDNA tables. "xn--" labels, which the system passes on
// unread, are decoded and checked here as UTS #46 asks: valid Punycode that stands for a
// non-ASCII label the system would itself encode the same way. The results agree with ICU's
// for the domains that real hosts use; in the corners of UTS #46 (deviation characters, empty
// or over-long labels when not strict) the system's tables may decide differently.
#include <windows.h>

#include <climits>

#include "punycode.h"
#include "uts46.h"

namespace webshell::url::detail {
namespace {

std::unexpected<ParseError> invalid_domain() {
  return std::unexpected(ParseError{"invalid domain"});
}

// IdnToAscii of UTF-16 text, lower-cased; nullopt when the system refuses it.
std::optional<std::string> system_to_ascii(const std::wstring& wide, bool be_strict) {
  if (wide.empty() || wide.size() > INT_MAX) return std::nullopt;
  const DWORD flags = be_strict ? IDN_USE_STD3_ASCII_RULES : 0;
  const int wide_size = static_cast<int>(wide.size());
  const int ascii_size = IdnToAscii(flags, wide.data(), wide_size, nullptr, 0);
  if (ascii_size <= 0) return std::nullopt;
  std::wstring ascii(static_cast<std::size_t>(ascii_size), L'\0');
  if (IdnToAscii(flags, wide.data(), wide_size, ascii.data(), ascii_size) != ascii_size)
    return std::nullopt;
  std::string out;
  out.reserve(ascii.size());
  for (const wchar_t c : ascii) {
    if (c >= 0x80) return std::nullopt;  // ToASCII answers ASCII only
    out.push_back(static_cast<char>(c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c));
  }
  return out;
}

std::wstring to_utf16(std::u32string_view code_points) {
  std::wstring wide;
  for (const char32_t cp : code_points) {
    if (cp >= 0x10000) {
      wide.push_back(static_cast<wchar_t>(0xD800 + ((cp - 0x10000) >> 10)));
      wide.push_back(static_cast<wchar_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      wide.push_back(static_cast<wchar_t>(cp));
    }
  }
  return wide;
}

// A lower-case "xn--" label of the system's answer: valid when it decodes to a label with a
// non-ASCII character and no control character, which the system encodes back to itself.
bool valid_ace_label(std::string_view label, bool be_strict) {
  const auto decoded = punycode_decode(label.substr(4));
  if (!decoded || decoded->empty()) return false;
  bool non_ascii = false;
  for (const char32_t cp : *decoded) {
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return false;
    non_ascii = non_ascii || cp >= 0x80;
  }
  if (!non_ascii) return false;
  const auto again = system_to_ascii(to_utf16(*decoded), be_strict);
  return again && *again == label;
}

}  // namespace

std::expected<std::string, ParseError> uts46_to_ascii(std::string_view domain, bool be_strict) {
  if (domain.empty() || domain.size() > INT_MAX) return invalid_domain();
  const int in_size = static_cast<int>(domain.size());
  const int wide_size =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, domain.data(), in_size, nullptr, 0);
  if (wide_size <= 0) return invalid_domain();
  std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, domain.data(), in_size, wide.data(),
                      wide_size);

  auto ascii = system_to_ascii(wide, be_strict);
  if (!ascii) return invalid_domain();
  std::string_view rest = *ascii;
  while (!rest.empty()) {
    const std::size_t dot = rest.find('.');
    const std::string_view label = rest.substr(0, dot);
    if (label.starts_with("xn--") && !valid_ace_label(label, be_strict)) return invalid_domain();
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  return std::move(*ascii);
}

std::optional<std::string> uts46_label_to_unicode(std::string_view label) {
  if (label.empty() || label.size() > INT_MAX / 4) return std::nullopt;
  const int in_size = static_cast<int>(label.size());
  const int wide_size =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, label.data(), in_size, nullptr, 0);
  if (wide_size <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, label.data(), in_size, wide.data(),
                      wide_size);
  const int unicode_size = IdnToUnicode(0, wide.data(), wide_size, nullptr, 0);
  if (unicode_size <= 0) return std::nullopt;
  std::wstring unicode(static_cast<std::size_t>(unicode_size), L'\0');
  if (IdnToUnicode(0, wide.data(), wide_size, unicode.data(), unicode_size) != unicode_size) {
    return std::nullopt;
  }
  const int out_size =
      WideCharToMultiByte(CP_UTF8, 0, unicode.data(), unicode_size, nullptr, 0, nullptr, nullptr);
  if (out_size <= 0) return std::nullopt;
  std::string out(static_cast<std::size_t>(out_size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, unicode.data(), unicode_size, out.data(), out_size, nullptr,
                      nullptr);
  return out;
}

}  // namespace webshell::url::detail
