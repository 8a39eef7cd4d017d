// Pieces of the URL parser shared between its source files: percent-encode sets,
// host parsing and serialisation. Internal to webshell_url; pure functions, safe from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "webshell/text.h"
#include "webshell/url/url.h"

namespace webshell::url::detail {

// A text that may be missing (a host, a query, a fragment). Unlike std::optional it keeps its
// string's storage when it is reset, so that a record reused for parse after parse stops
// allocating.
struct OptionalText {
  std::string text;
  bool present = false;

  bool has_value() const { return present; }
  explicit operator bool() const { return present; }
  std::string& operator*() { return text; }
  const std::string& operator*() const { return text; }
  std::string* operator->() { return &text; }
  const std::string* operator->() const { return &text; }
  std::string& emplace() {
    text.clear();
    present = true;
    return text;
  }
  void reset() {
    text.clear();
    present = false;
  }
  OptionalText& operator=(std::string&& value) {
    text = std::move(value);
    present = true;
    return *this;
  }
  OptionalText& operator=(std::optional<std::string_view> value) {
    present = value.has_value();
    if (value) {
      text.assign(*value);
    } else {
      text.clear();
    }
    return *this;
  }
  std::optional<std::string_view> view() const {
    return present ? std::optional<std::string_view>(text) : std::nullopt;
  }
};

// The URL record, one string a component, as the parser builds it for the setters (a state
// override rewrites one part) and for can_parse; UrlAccess::assign serialises it into a Url. A
// parse without override writes into the Url's string itself.
struct Record {
  std::string scheme_;
  std::string username_;
  std::string password_;
  OptionalText host_;  // serialised host
  std::optional<std::uint16_t> port_;
  bool opaque_path_ = false;
  // The serialised path: "/seg/seg" for a list of segments (each preceded by "/"), or the
  // opaque path itself when opaque_path_.
  std::string path_;
  OptionalText query_;
  OptionalText fragment_;

  // Empty again, keeping the strings' storage.
  void clear();
  bool is_special() const { return is_special_scheme(scheme_); }
};

// A Url's components as views, for reading a base URL: each read from the Url when asked, so
// that a parse pays only for what it takes from its base.
struct RecordView {
  const Url& url;

  std::string_view scheme() const { return url.scheme(); }
  std::string_view username() const { return url.username(); }
  std::string_view password() const { return url.password(); }
  std::optional<std::string_view> host() const {
    return url.has_host() ? std::optional<std::string_view>(url.hostname()) : std::nullopt;
  }
  std::optional<std::uint16_t> port() const { return url.port_number(); }
  bool opaque_path() const { return url.has_opaque_path(); }
  std::string_view path() const { return url.pathname(); }
  std::optional<std::string_view> query() const {
    if (!url.has_search()) return std::nullopt;
    const std::string_view search = url.search();  // "" for an empty query
    return search.empty() ? search : search.substr(1);
  }
  std::size_t size() const { return url.href().size(); }
};

enum class CommonShape { parsed, failed, path_left, authority_left, other };

// What UrlAccess::parse_common read before the part it leaves to the state machine (views into
// its input).
struct CommonPrefix {
  std::string_view scheme;
  std::size_t authority_from = 0;  // authority_left: after the scheme's ":" and the slashes
  std::string_view host;  // not yet in lower case when host_has_upper
  bool host_has_upper = false;
  std::optional<std::uint16_t> port;
  std::size_t path_from = 0;  // after the path's first "/"
  const char* error = nullptr;  // failed: why
};

// Between a Url and its record.
struct UrlAccess {
  static void to_record(const Url& url, Record& out);
  // Writes the serialisation of `record` into `url` (one allocation at most).
  static void assign(Url& url, const Record& record);
  // Parses the most common shape of URL straight into `url`'s string (`url` is default-made):
  // a special scheme other than file, in lower case; a plain ASCII host or an IPv4 address
  // (no userinfo, no "%", no "[") and perhaps a port; a path that needs no encoding and has no
  // "." segment or backslash; any query and fragment. `input` is prepared as the state machine
  // reads it. Where only the path is of another shape (and the host is a name), answers
  // path_left with what was read in `left`, for the state machine's path state; where the
  // scheme and slashes are of this shape but the authority is not, authority_left with the
  // scheme and where the authority starts, for its authority state; other shapes answer other.
  // An authority that the state machine would refuse for certain (no host, an ASCII host with
  // a forbidden domain code point, a number that is no IPv4 address, a port that is not a
  // number up to 65535 after a host that is not a number) answers failed, with why in `left`.
  static CommonShape parse_common(std::string_view input, bool has_base, Url& url,
                                  CommonPrefix& left);
};

// Where a special URL's path that starts at `p` (after its first "/") and ends at `end` can
// be copied as it is: no byte needs encoding, no segment is "." or ".." (none starts with "."
// or "%") and there is no backslash. Answers `end`, or -1 where the path needs reading.
std::ptrdiff_t plain_path_end(std::string_view in, std::ptrdiff_t p, std::ptrdiff_t end);

// The basic URL parser with a state override, telling apart a run that changed the record, one
// that ended where the standard just returns, and a failure.
enum class OverrideResult { failed, unchanged, applied };
OverrideResult run_with_override(std::string_view input, Record& url, StateOverride state);

// The percent-encode sets, as bits of one table entry per byte. Every set holds every byte
// above 0x7E, so encoding the UTF-8 bytes of a code point one by one is encoding the code point.
enum EncodeSet : std::uint8_t {
  kC0ControlSet = 1 << 0,
  kFragmentSet = 1 << 1,
  kQuerySet = 1 << 2,
  kSpecialQuerySet = 1 << 3,
  kPathSet = 1 << 4,
  kUserinfoSet = 1 << 5,
  kComponentSet = 1 << 6,
  kFormSet = 1 << 7,
};

extern const std::array<std::uint8_t, 256> kEncodeSets;

inline bool in_encode_set(unsigned char c, EncodeSet set) { return (kEncodeSets[c] & set) != 0; }

// Appends `in` to `out`, each byte of `set` written as %XX.
void append_percent_encoded(std::string& out, std::string_view in, EncodeSet set);


// Copies `part` to `to`. Most parts are short: those are copied in two loads and two stores
// that overlap, without a call.
inline void copy_part(char* to, std::string_view part) {
  const char* from = part.data();
  const std::size_t n = part.size();
  if (n > 16) {
    std::memcpy(to, from, n);
  } else if (n >= 8) {
    std::uint64_t head = 0;
    std::uint64_t tail = 0;
    std::memcpy(&head, from, 8);
    std::memcpy(&tail, from + n - 8, 8);
    std::memcpy(to, &head, 8);
    std::memcpy(to + n - 8, &tail, 8);
  } else if (n >= 4) {
    std::uint32_t head = 0;
    std::uint32_t tail = 0;
    std::memcpy(&head, from, 4);
    std::memcpy(&tail, from + n - 4, 4);
    std::memcpy(to, &head, 4);
    std::memcpy(to + n - 4, &tail, 4);
  } else {
    for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
  }
}

inline bool is_ascii_alpha(unsigned char c) {
  return static_cast<unsigned>((c | 0x20) - 'a') < 26u;
}
inline bool is_ascii_digit(unsigned char c) { return static_cast<unsigned>(c - '0') < 10u; }
inline bool is_ascii_hex(unsigned char c) {
  return is_ascii_digit(c) || static_cast<unsigned>((c | 0x20) - 'a') < 6u;
}
inline char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c | 0x20) : c; }

// Index of the first byte of `s` that is one of `a`..`e` (repeat a byte to look for fewer), or
// s.size(). Sixteen bytes at a time where SSE2 is there.
inline std::size_t find_first_of5(std::string_view s, char a, char b, char c, char d, char e) {
#if defined(__SSE2__)
  // Whole blocks, then one last block that overlaps the previous one (its first bytes were
  // checked already and match nothing). A shorter text is read byte by byte, without the
  // blocks' set-up.
  if (s.size() >= 16) {
    const __m128i va = _mm_set1_epi8(a);
    const __m128i vb = _mm_set1_epi8(b);
    const __m128i vc = _mm_set1_epi8(c);
    const __m128i vd = _mm_set1_epi8(d);
    const __m128i ve = _mm_set1_epi8(e);
    std::size_t i = 0;
    while (true) {
      const std::size_t at_block = i + 16 <= s.size() ? i : s.size() - 16;
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + at_block));
      const __m128i hit =
          _mm_or_si128(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb)),
                                    _mm_or_si128(_mm_cmpeq_epi8(v, vc), _mm_cmpeq_epi8(v, vd))),
                       _mm_cmpeq_epi8(v, ve));
      const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
      if (mask != 0) return at_block + static_cast<std::size_t>(__builtin_ctz(mask));
      if (at_block + 16 == s.size()) return s.size();
      i = at_block + 16;
    }
  }
#endif
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char ch = s[i];
    if (ch == a || ch == b || ch == c || ch == d || ch == e) return i;
  }
  return s.size();
}

// The end of a path segment at the start of `s`: the index of the first "/", of "\\" when
// `special`, and of "?" or "#" when `stop_at_query`. Sets `needs_encoding` when a byte before
// it is in the path percent-encode set.
std::size_t scan_path_segment(std::string_view s, bool special, bool stop_at_query,
                              bool& needs_encoding);

// How many bytes of `s` are at most 0x20 or above 0x7F: those that every percent-encode set
// holds but for the space, so what a part written from `s` may grow by, two bytes each. A short
// `s` (under 16 bytes) answers 0, and without SSE2 every `s` answers its size.
std::size_t count_space_or_non_ascii(std::string_view s);

// Whether `s` is well-formed UTF-8 (as text::is_valid_utf8 answers), skipping runs of ASCII
// a block at a time: the check for an input that holds bytes above 0x7F.
bool is_valid_utf8(std::string_view s);

// Whether `s` holds a tab, LF or CR (`tab_or_newline`) or a byte above 0x7F (`non_ascii`).
void scan_input(std::string_view s, bool& tab_or_newline, bool& non_ascii);

// Byte classes for the parser's scans.
enum ByteClass : std::uint16_t {
  kForbiddenHost = 1 << 0,    // forbidden host code point
  kForbiddenDomain = 1 << 1,  // forbidden domain code point
  kUpperAlpha = 1 << 2,       // A-Z (the value 4 shifted by 3 is the case bit 0x20)
  kTabOrNewline = 1 << 3,
  kPercentSign = 1 << 4,
  kNonAscii = 1 << 5,
  kHostStop = 1 << 6,        // : / ? # \ [ ]: where the host state looks closer
  kPathStop = 1 << 7,        // / ? # \: where the path state looks closer
  kAuthorityStop = 1 << 8,   // / ? # \ @: where the authority state looks closer
  kColonOrBracket = 1 << 9,  // : [ ]
  kPathEncode = 1 << 10,     // in the path percent-encode set
  kPathPlainStop = 1 << 11,  // in the path percent-encode set, or one of / \ . % (where a path
                             // stops being copied as it is: Parser::plain_path_end)
  kSchemeCode = 1 << 12,     // ASCII alphanumeric, "+", "-" or ".": what a scheme is made of
};

extern const std::array<std::uint16_t, 256> kByteClasses;

inline std::uint16_t byte_class(unsigned char c) { return kByteClasses[c]; }

// The OR of the byte classes of `s`.
inline std::uint16_t byte_classes(std::string_view s) {
  std::uint16_t seen = 0;
  for (const char c : s) seen |= kByteClasses[static_cast<unsigned char>(c)];
  return seen;
}

inline bool is_forbidden_host_code_point(unsigned char c) {
  return (kByteClasses[c] & kForbiddenHost) != 0;
}
inline bool is_forbidden_domain_code_point(unsigned char c) {
  return (kByteClasses[c] & kForbiddenDomain) != 0;
}

// Domain to ASCII for a domain that is all ASCII without "%": lower-cases `input` into `out`.
// Answers false when the domain holds a forbidden domain code point or is empty. Precondition
// checked by the caller with `needs_full_domain_to_ascii`.
bool ascii_domain_to_ascii(std::string_view input, std::string& out);

// Whether a host needs percent-decoding or UTS #46 (a "%" or a non-ASCII byte).
inline bool needs_full_domain_to_ascii(std::string_view input) {
  return (byte_classes(input) & (kPercentSign | kNonAscii)) != 0;
}

// Why a host did not parse; the text becomes ParseError::message.
using HostResult = std::expected<std::string, const char*>;

// The host parser: answers the serialised host ("[::1]", "1.2.3.4", "example.com", or an opaque
// host). `is_opaque` is "not special".
HostResult parse_host(std::string_view input, bool is_opaque);

// The host parser for a special URL's host whose bytes are known (the OR of their byte classes
// is `classes`) to hold no "%", no non-ASCII byte and no ":", "[" or "]"; appends the host to
// `out` (on failure, perhaps part of it). The common case of a plain domain costs one copy.
const char* parse_plain_special_host(std::string_view input, std::uint16_t classes,
                                     std::string& out);

// IPv4: whether the last label is a number, and the IPv4 parser (answers dotted decimal).
bool ends_in_a_number(std::string_view input);
HostResult parse_ipv4(std::string_view input);

// IPv6 parser; answers the serialised address without brackets.
HostResult parse_ipv6(std::string_view input);

}  // namespace webshell::url::detail
