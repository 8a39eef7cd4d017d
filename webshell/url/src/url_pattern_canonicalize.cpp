// Component canonicalisation through the URL parser.
#include "url_pattern_canonicalize.h"

#include "url_pattern_tokenizer.h"
#include "webshell/url/url.h"
#include "webshell/text.h"

namespace webshell::url::pattern {

namespace {

// Normalises the pieces of a pattern the way the URL parser would normalise the same text in a
// real URL, so that both sides compare equal. Most functions put the value into a throwaway URL,
// through a setter or a state override, and read the component back. The IPv6 hostname and the
// opaque pathname are instead handled character by character. Empty input comes back as empty
// text, and those functions that can detect bad input report it through invalid().
constexpr std::string_view kDummyUrl = "https://dummy.invalid/";

// Falls back to an empty Url if the text does not parse, so callers need no error path.
Url dummy_url(std::string_view text = kDummyUrl) {
  auto url = parse(text);
  return url ? std::move(*url) : Url{};
}

std::unexpected<std::string> invalid(std::string_view component, std::string_view value) {
  return std::unexpected("invalid " + std::string(component) + " \"" + std::string(value) + "\"");
}

}  // namespace

std::expected<std::string, std::string> canonicalize_protocol(std::string_view value) {
  if (value.empty()) return std::string();
  // The scheme can only be judged as part of a whole URL, so the value is put in front of a fixed
  // rest and read back. "HTTPS" comes back as "https".
  auto url = parse(std::string(value) + "://dummy.invalid/");
  if (!url) return invalid("protocol", value);
  return std::string(url->scheme());
}

std::expected<std::string, std::string> canonicalize_username(std::string_view value) {
  if (value.empty()) return std::string();
  Url url = dummy_url();
  // The setter's outcome is not examined: whatever username the URL then holds is the result, so
  // this function returns no error.
  url.set_username(value);
  return std::string(url.username());
}

std::expected<std::string, std::string> canonicalize_password(std::string_view value) {
  if (value.empty()) return std::string();
  Url url = dummy_url();
  url.set_password(value);
  return std::string(url.password());
}

std::expected<std::string, std::string> canonicalize_hostname(std::string_view value) {
  if (value.empty()) return std::string();
  Url url = dummy_url();
  // The override makes the parser treat the value as a hostname only, and a refusal becomes an
  // error.
  if (!parse_with_override(value, url, StateOverride::hostname)) {
    return invalid("hostname", value);
  }
  return std::string(url.hostname());
}

// Checks characters, not the address: hex digits, brackets and colons pass, so a fragment such as
// "[:" is accepted. "[::AB]" becomes "[::ab]", while a dot, as in an embedded IPv4 address, is an
// error.
std::expected<std::string, std::string> canonicalize_ipv6_hostname(std::string_view value) {
  std::string result;
  result.reserve(value.size());
  for (char c : value) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex && c != '[' && c != ']' && c != ':') return invalid("IPv6 hostname", value);
    result.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return result;
}

// The result depends on the protocol: "443" with "https" gives "", but without a protocol it stays
// "443".
std::expected<std::string, std::string> canonicalize_port(
    std::string_view value, std::optional<std::string_view> protocol) {
  if (value.empty()) return std::string();
  // Without a protocol the dummy URL has a non-special scheme, which has no default port.
  Url url = dummy_url("x-dummy://dummy.invalid/");
  if (protocol) {
    // The dummy URL takes the given scheme, so that its default port is dropped.
    if (!protocol->empty()) {
      auto with_scheme = parse(std::string(*protocol) + "://dummy.invalid/");
      // If the protocol is empty or does not parse, the non-special dummy stays in use and no
      // default port is dropped.
      if (with_scheme) url = std::move(*with_scheme);
    }
  }
  if (!parse_with_override(value, url, StateOverride::port)) return invalid("port", value);
  return std::string(url.port());
}

std::expected<std::string, std::string> canonicalize_pathname(std::string_view value) {
  if (value.empty()) return std::string();
  const bool leading_slash = value[0] == '/';
  // The setter would put a "/" before a relative piece and resolve dot segments in it. With "/-"
  // in front, ".." becomes "/-..", which is no dot segment, and removing two characters afterwards
  // gives ".." back.
  std::string modified = leading_slash ? std::string() : std::string("/-");
  modified += value;
  Url url = dummy_url();
  url.set_pathname(modified);
  std::string result(url.pathname());
  // The min() keeps the count within the string if the path came back shorter than the added
  // prefix.
  if (!leading_slash) result.erase(0, std::min<std::size_t>(2, result.size()));
  return result;
}

std::expected<std::string, std::string> canonicalize_opaque_pathname(std::string_view value) {
  if (value.empty()) return std::string();
  // An opaque path keeps its text, percent-encoding C0 controls and code points above U+007E.
  std::string result;
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string utf8;
  for (char32_t c : text::decoded_utf8(value)) {
    // Printable ASCII is copied as it is, including the space and "%", so existing escapes are not
    // encoded twice.
    if (c >= 0x20 && c <= 0x7E) {
      result.push_back(static_cast<char>(c));
      continue;
    }
    utf8.clear();
    text::append_utf8(utf8, c);
    // Each UTF-8 byte is escaped by itself: U+00E9 is C3 A9 and becomes "%C3%A9". The bytes must
    // be unsigned, or the shift of a byte from 0x80 up would give a negative index.
    for (unsigned char b : utf8) {
      result.push_back('%');
      result.push_back(kHex[b >> 4]);
      result.push_back(kHex[b & 0xF]);
    }
  }
  return result;
}

std::expected<std::string, std::string> canonicalize_search(std::string_view value) {
  if (value.empty()) return std::string();
  // The dummy URL already ends in "?", so it has a query for the override to fill. The "?" is cut
  // off again below.
  Url url = dummy_url("https://dummy.invalid/?");
  if (!parse_with_override(value, url, StateOverride::query)) return invalid("search", value);
  const std::string_view search = url.search();
  return std::string(search.empty() ? search : search.substr(1));
}

std::expected<std::string, std::string> canonicalize_hash(std::string_view value) {
  if (value.empty()) return std::string();
  // Same scheme as for the search, with a "#" that opens the fragment and is removed from the
  // result.
  Url url = dummy_url("https://dummy.invalid/#");
  if (!parse_with_override(value, url, StateOverride::fragment)) return invalid("hash", value);
  const std::string_view hash = url.hash();
  return std::string(hash.empty() ? hash : hash.substr(1));
}

}  // namespace webshell::url::pattern
