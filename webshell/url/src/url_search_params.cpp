// URLSearchParams and the application/x-www-form-urlencoded parser and serialiser.
#include "webshell/url/url_search_params.h"

#include <algorithm>

#include "url_detail.h"
#include "webshell/text.h"

namespace webshell::url {
namespace {

// A string crossing into the list: invalid UTF-8 becomes U+FFFD.
std::string scalar_values(std::string_view s) {
  if (text::is_valid_utf8(s)) return std::string(s);
  return text::repaired_utf8(s);
}

// "+" as a space, percent-decoding, then UTF-8 decoding without failure.
std::string decode_form_part(std::string_view part) {
  // Owns the changed text that `part` is pointed at below, so it has to live until the function
  // returns.
  std::string plus_as_space;
  if (part.find('+') != std::string_view::npos) {
    plus_as_space.assign(part);
    // This must come before percent-decoding, so that an encoded plus survives: "a+b%2Bc" becomes
    // "a b+c".
    std::replace(plus_as_space.begin(), plus_as_space.end(), '+', ' ');
    part = plus_as_space;
  }
  if (part.find('%') == std::string_view::npos) return scalar_values(part);
  // Validity is checked on the decoded bytes, since escapes can produce invalid UTF-8: "%FF" turns
  // into U+FFFD.
  return scalar_values(text::percent_decoded(part));
}

void append_form_encoded(std::string& out, std::string_view in) {
  constexpr char kHex[] = "0123456789ABCDEF";
  for (const char ch : in) {
    // Unsigned, because a negative char would give a wrong index into kHex for bytes from 0x80 up.
    const auto c = static_cast<unsigned char>(ch);
    // Tested before the encode set, so that a space is written as "+" and not as an escape.
    if (c == ' ') {
      out += '+';
    } else if (detail::in_encode_set(c, detail::kFormSet)) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += ch;
    }
  }
}

// The UTF-16 code units of UTF-8 text, which is valid (every stored name is).
std::u16string utf16_units(std::string_view s) {
  std::u16string out;
  // Enough for any input: a code point never takes more UTF-16 units than UTF-8 bytes.
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    char32_t cp = 0;
    std::size_t extra = 0;
    if (b < 0x80) {
      cp = b;
    } else if (b < 0xE0) {
      // The mask strips the length bits of the lead byte; the loop below then adds six bits from
      // each continuation byte.
      cp = b & 0x1Fu;
      extra = 1;
    } else if (b < 0xF0) {
      cp = b & 0x0Fu;
      extra = 2;
    } else {
      cp = b & 0x07u;
      extra = 3;
    }
    ++i;
    for (std::size_t k = 0; k < extra && i < s.size(); ++k, ++i) {
      cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3Fu);
    }
    // Beyond the 16-bit range a surrogate pair is needed: for U+1F600 the rest is 0xF600, whose
    // upper bits 0x3D give 0xD83D and whose lower ten bits 0x200 give 0xDE00.
    if (cp >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

}  // namespace

std::vector<UrlSearchParams::Entry> parse_form_urlencoded(std::string_view input) {
  std::vector<UrlSearchParams::Entry> out;
  std::size_t pos = 0;
  // pos may equal the size after a trailing "&"; the sequence is then empty and the loop ends
  // through the break.
  while (pos <= input.size()) {
    const std::size_t amp = input.find('&', pos);
    const std::size_t end = amp == std::string_view::npos ? input.size() : amp;
    const std::string_view sequence = input.substr(pos, end - pos);
    // Empty sequences yield no entry: "a=1&&b" gives ("a", "1") and ("b", ""). A lone "=" is not
    // empty and gives an entry with empty name and value.
    if (!sequence.empty()) {
      const std::size_t eq = sequence.find('=');
      // Split at the first "=": "a=b=c" has the value "b=c". With no "=", eq is npos and the name
      // is the whole sequence.
      const std::string_view name = sequence.substr(0, eq);
      const std::string_view value =
          eq == std::string_view::npos ? std::string_view{} : sequence.substr(eq + 1);
      out.emplace_back(decode_form_part(name), decode_form_part(value));
    }
    if (amp == std::string_view::npos) break;
    pos = amp + 1;
  }
  return out;
}

std::string serialize_form_urlencoded(const std::vector<UrlSearchParams::Entry>& entries) {
  std::string out;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) out += '&';
    append_form_encoded(out, entries[i].first);
    // Written even for an empty value, so "b" parses and comes back as "b=".
    out += '=';
    append_form_encoded(out, entries[i].second);
  }
  return out;
}

UrlSearchParams::UrlSearchParams(std::string_view query) {
  // Only one leading "?" is dropped; a second one becomes part of the first name.
  if (!query.empty() && query.front() == '?') query.remove_prefix(1);
  entries_ = parse_form_urlencoded(query);
}

UrlSearchParams::UrlSearchParams(std::vector<Entry> entries) : entries_(std::move(entries)) {
  // Entries handed in directly have not been through the parser, so they are repaired here. Stored
  // names must be valid UTF-8 because sort() decodes them without checking.
  for (auto& [name, value] : entries_) {
    name = scalar_values(name);
    value = scalar_values(value);
  }
}

void UrlSearchParams::append(std::string_view name, std::string_view value) {
  entries_.emplace_back(scalar_values(name), scalar_values(value));
}

void UrlSearchParams::remove(std::string_view name, std::optional<std::string_view> value) {
  // The name is repaired like the stored ones, or an invalid one could never match. Being a copy,
  // it also stays intact if the caller's view points into an entry that is moved or erased below.
  const std::string n = scalar_values(name);
  const std::optional<std::string> v =
      value ? std::optional<std::string>(scalar_values(*value)) : std::nullopt;
  std::erase_if(entries_, [&](const Entry& e) { return e.first == n && (!v || e.second == *v); });
}

// Gives the first match in list order; nullopt tells a missing name from one with an empty value.
std::optional<std::string> UrlSearchParams::get(std::string_view name) const {
  const std::string n = scalar_values(name);
  for (const auto& [key, value] : entries_) {
    if (key == n) return value;
  }
  return std::nullopt;
}

std::vector<std::string> UrlSearchParams::get_all(std::string_view name) const {
  const std::string n = scalar_values(name);
  std::vector<std::string> out;
  for (const auto& [key, value] : entries_) {
    if (key == n) out.push_back(value);
  }
  return out;
}

bool UrlSearchParams::has(std::string_view name, std::optional<std::string_view> value) const {
  const std::string n = scalar_values(name);
  const std::optional<std::string> v =
      value ? std::optional<std::string>(scalar_values(*value)) : std::nullopt;
  // Without a value the name alone decides, by the same test that remove() uses.
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const Entry& e) { return e.first == n && (!v || e.second == *v); });
}

// The first entry with the name keeps its place and later ones are dropped: setting "a" to "9" in
// "a=1&b=2&a=3" leaves "a=9&b=2".
void UrlSearchParams::set(std::string_view name, std::string_view value) {
  const std::string n = scalar_values(name);
  auto first = std::find_if(entries_.begin(), entries_.end(),
                            [&](const Entry& e) { return e.first == n; });
  if (first == entries_.end()) {
    entries_.emplace_back(n, scalar_values(value));
    return;
  }
  first->second = scalar_values(value);
  // The search starts after `first`, which would otherwise match and be erased too.
  entries_.erase(std::remove_if(std::next(first), entries_.end(),
                                [&](const Entry& e) { return e.first == n; }),
                 entries_.end());
}

// Orders by UTF-16 code units, which differs from byte order: U+1F600 starts with 0xD83D and so
// sorts before U+FF5E, though its UTF-8 bytes are higher.
void UrlSearchParams::sort() {
  std::vector<std::pair<std::u16string, Entry>> keyed;
  keyed.reserve(entries_.size());
  // std::move is only a cast here; the entry is moved inside emplace_back, after its key has been
  // computed.
  for (auto& entry : entries_) keyed.emplace_back(utf16_units(entry.first), std::move(entry));
  // Has to be stable, so that entries with equal names keep their relative order.
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < keyed.size(); ++i) entries_[i] = std::move(keyed[i].second);
}

std::string UrlSearchParams::to_string() const { return serialize_form_urlencoded(entries_); }

}  // namespace webshell::url
