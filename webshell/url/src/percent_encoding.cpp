// Percent-encode sets, percent-encoding and percent-decoding.
#include <cstdint>
#include <cstring>

#include "url_detail.h"

namespace webshell::url::detail {
namespace {

constexpr std::array<std::uint8_t, 256> make_encode_sets() {
  std::array<std::uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    std::uint8_t bits = 0;
    const bool c0 = c < 0x20 || c > 0x7E;
    if (c0) bits = 0xFF;
    auto any = [c](std::string_view chars) {
      return chars.find(static_cast<char>(c)) != std::string_view::npos;
    };
    const bool fragment = c0 || any(" \"<>`");
    const bool query = c0 || any(" \"#<>");
    const bool special_query = query || c == '\'';
    const bool path = query || any("?^`{}");
    const bool userinfo = path || any("/:;=@[\\]^|");
    const bool component = userinfo || any("$%&+,");
    const bool form = component || any("!'()~");
    if (fragment) bits |= kFragmentSet;
    if (query) bits |= kQuerySet;
    if (special_query) bits |= kSpecialQuerySet;
    if (path) bits |= kPathSet;
    if (userinfo) bits |= kUserinfoSet;
    if (component) bits |= kComponentSet;
    if (form) bits |= kFormSet;
    t[static_cast<std::size_t>(c)] = bits;
  }
  return t;
}

constexpr std::array<std::uint16_t, 256> make_byte_classes(
    const std::array<std::uint8_t, 256>& encode_sets) {
  std::array<std::uint16_t, 256> t{};
  constexpr std::string_view kForbiddenHostChars("\0\t\n\r #/:<>?@[\\]^|", 17);
  for (int c = 0; c < 256; ++c) {
    std::uint16_t bits = 0;
    const char ch = static_cast<char>(c);
    if (kForbiddenHostChars.find(ch) != std::string_view::npos) bits |= kForbiddenHost;
    if ((bits & kForbiddenHost) || c <= 0x1F || c == '%' || c == 0x7F) bits |= kForbiddenDomain;
    if (c >= 'A' && c <= 'Z') bits |= kUpperAlpha;
    if (c == '\t' || c == '\n' || c == '\r') bits |= kTabOrNewline;
    if (c == '%') bits |= kPercentSign;
    if (c >= 0x80) bits |= kNonAscii;
    if (std::string_view(":/?#\\[]").find(ch) != std::string_view::npos) bits |= kHostStop;
    if (std::string_view("/?#\\").find(ch) != std::string_view::npos) bits |= kPathStop;
    if (std::string_view("/?#\\@").find(ch) != std::string_view::npos) bits |= kAuthorityStop;
    if (std::string_view(":[]").find(ch) != std::string_view::npos) bits |= kColonOrBracket;
    if (encode_sets[static_cast<std::size_t>(c)] & kPathSet) bits |= kPathEncode;
    if ((bits & kPathEncode) || std::string_view("/\\.%").find(ch) != std::string_view::npos) {
      bits |= kPathPlainStop;
    }
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
        c == '-' || c == '.') {
      bits |= kSchemeCode;
    }
    t[static_cast<std::size_t>(c)] = bits;
  }
  return t;
}

constexpr char kHexUpper[] = "0123456789ABCDEF";

}  // namespace

const std::array<std::uint8_t, 256> kEncodeSets = make_encode_sets();
const std::array<std::uint16_t, 256> kByteClasses = make_byte_classes(make_encode_sets());

namespace {

// The first index from `i` on whose byte may be in the C0 control, fragment, query or
// special-query set: below 0x21, above 0x7E, or one of " # < > ' `. Sixteen bytes at a time.
std::size_t skip_plain_query_bytes(std::string_view in, std::size_t i) {
#if defined(__SSE2__)
  const __m128i below_bang = _mm_set1_epi8(0x21);  // signed compare: also catches 0x80-0xFF
  const __m128i del = _mm_set1_epi8(0x7F);
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i hash = _mm_set1_epi8('#');
  const __m128i less = _mm_set1_epi8('<');
  const __m128i greater = _mm_set1_epi8('>');
  const __m128i apostrophe = _mm_set1_epi8('\'');
  const __m128i backtick = _mm_set1_epi8('`');
  for (; i + 16 <= in.size(); i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in.data() + i));
    __m128i hit = _mm_or_si128(_mm_cmplt_epi8(v, below_bang), _mm_cmpeq_epi8(v, del));
    hit = _mm_or_si128(hit, _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, hash)));
    hit = _mm_or_si128(hit, _mm_or_si128(_mm_cmpeq_epi8(v, less), _mm_cmpeq_epi8(v, greater)));
    hit =
        _mm_or_si128(hit, _mm_or_si128(_mm_cmpeq_epi8(v, apostrophe), _mm_cmpeq_epi8(v, backtick)));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(mask));
  }
#endif
  return i;
}

}  // namespace

void append_percent_encoded(std::string& out, std::string_view in, EncodeSet set) {
  const bool small_set =
      (set & (kC0ControlSet | kFragmentSet | kQuerySet | kSpecialQuerySet)) == set;
  // The first byte that may need encoding: a short text is read byte by byte, and one that
  // needs none is appended at once.
  std::size_t start = 0;
  if (in.size() < 16) {
    while (start < in.size() && !in_encode_set(static_cast<unsigned char>(in[start]), set)) {
      ++start;
    }
    if (start == in.size()) {
      out.append(in);
      return;
    }
  } else if (small_set) {
    start = skip_plain_query_bytes(in, 0);
  }
  std::size_t run = 0;
  for (std::size_t i = start; i < in.size(); ++i) {
    const auto c = static_cast<unsigned char>(in[i]);
    if (!in_encode_set(c, set)) continue;
    out.append(in.data() + run, i - run);
    const char esc[3] = {'%', kHexUpper[c >> 4], kHexUpper[c & 0xF]};
    out.append(esc, 3);
    run = i + 1;
    if (small_set) i = skip_plain_query_bytes(in, i + 1) - 1;
  }
  out.append(in.data() + run, in.size() - run);
}

std::size_t scan_path_segment(std::string_view s, bool special, bool stop_at_query,
                              bool& needs_encoding) {
  std::size_t i = 0;
  bool encode = false;
#if defined(__SSE2__)
  // A segment shorter than a block is read byte by byte, without the blocks' set-up.
  if (s.size() >= 16) {
    const __m128i slash = _mm_set1_epi8('/');
    const __m128i backslash = _mm_set1_epi8(special ? '\\' : '/');
    const __m128i question = _mm_set1_epi8(stop_at_query ? '?' : '/');
    const __m128i hash = _mm_set1_epi8(stop_at_query ? '#' : '/');
    const __m128i below_bang = _mm_set1_epi8(0x21);  // signed compare: also catches 0x80-0xFF
    const __m128i del = _mm_set1_epi8(0x7F);
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i hash_sign = _mm_set1_epi8('#');
    const __m128i less = _mm_set1_epi8('<');
    const __m128i greater = _mm_set1_epi8('>');
    const __m128i question_mark = _mm_set1_epi8('?');
    const __m128i caret = _mm_set1_epi8('^');
    const __m128i backtick = _mm_set1_epi8('`');
    const __m128i open_brace = _mm_set1_epi8('{');
    const __m128i close_brace = _mm_set1_epi8('}');
    // Whole blocks, then one last block that overlaps the previous one (its first bytes were
    // checked already and hold no stop).
    while (true) {
      const std::size_t at_block = i + 16 <= s.size() ? i : s.size() - 16;
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + at_block));
      const __m128i stops =
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, slash), _mm_cmpeq_epi8(v, backslash)),
                       _mm_or_si128(_mm_cmpeq_epi8(v, question), _mm_cmpeq_epi8(v, hash)));
      __m128i enc = _mm_or_si128(_mm_cmplt_epi8(v, below_bang), _mm_cmpeq_epi8(v, del));
      enc = _mm_or_si128(enc, _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, hash_sign)));
      enc = _mm_or_si128(enc, _mm_or_si128(_mm_cmpeq_epi8(v, less), _mm_cmpeq_epi8(v, greater)));
      enc = _mm_or_si128(enc,
                         _mm_or_si128(_mm_cmpeq_epi8(v, question_mark), _mm_cmpeq_epi8(v, caret)));
      enc = _mm_or_si128(enc,
                         _mm_or_si128(_mm_cmpeq_epi8(v, backtick), _mm_cmpeq_epi8(v, open_brace)));
      enc = _mm_or_si128(enc, _mm_cmpeq_epi8(v, close_brace));
      const auto stop_mask = static_cast<unsigned>(_mm_movemask_epi8(stops));
      const auto enc_mask = static_cast<unsigned>(_mm_movemask_epi8(enc));
      if (stop_mask != 0) {
        const auto at = static_cast<unsigned>(__builtin_ctz(stop_mask));
        needs_encoding = encode || (enc_mask & ((1u << at) - 1)) != 0;
        return at_block + at;
      }
      encode = encode || enc_mask != 0;
      if (at_block + 16 == s.size()) {
        needs_encoding = encode;
        return s.size();
      }
      i = at_block + 16;
    }
  }
#endif
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '/' || (special && c == '\\') || (stop_at_query && (c == '?' || c == '#'))) break;
    encode = encode || in_encode_set(static_cast<unsigned char>(c), kPathSet);
  }
  needs_encoding = encode;
  return i;
}

namespace {

// Nonzero exactly when a byte of `v` is zero.
std::uint64_t zero_bytes(std::uint64_t v) {
  return (v - 0x0101010101010101u) & ~v & 0x8080808080808080u;
}

std::uint64_t load_word(const char* at) {
  std::uint64_t v = 0;
  std::memcpy(&v, at, sizeof v);
  return v;
}

}  // namespace

std::size_t count_space_or_non_ascii(std::string_view s) {
#if defined(__SSE2__)
  if (s.size() < 16) return 0;  // short: not counted (its string grows if need be)
  const __m128i below_bang = _mm_set1_epi8(0x21);  // signed compare: also catches 0x80-0xFF
  const auto hits = [&](std::size_t at) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + at));
    return _mm_cmplt_epi8(v, below_bang);  // 0xFF where counted
  };
  // Per-byte counts (each lane at most 255 blocks), summed with SAD every 255 blocks.
  std::size_t count = 0;
  __m128i lanes = _mm_setzero_si128();
  const auto flush = [&] {
    const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
    count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
             static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    lanes = _mm_setzero_si128();
  };
  std::size_t i = 0;
  unsigned blocks = 0;
  for (; i + 16 <= s.size(); i += 16) {
    lanes = _mm_sub_epi8(lanes, hits(i));
    if (++blocks == 255) {
      flush();
      blocks = 0;
    }
  }
  if (i < s.size()) {
    // The last bytes, in a block that overlaps the previous one: only its new bytes count.
    alignas(16) static constexpr unsigned char kFresh[32] = {
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    const __m128i fresh =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(kFresh + (s.size() - i)));
    lanes = _mm_add_epi8(lanes, _mm_and_si128(hits(s.size() - 16), fresh));
  }
  flush();
  return count;
#else
  return s.size();
#endif
}

bool is_valid_utf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    // Runs of ASCII, sixteen (or eight) bytes at a time.
#if defined(__SSE2__)
    while (i + 16 <= n &&
           _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i))) == 0) {
      i += 16;
    }
#endif
    while (i + 8 <= n) {
      std::uint64_t word = 0;
      std::memcpy(&word, p + i, 8);
      if ((word & 0x8080808080808080u) != 0) break;
      i += 8;
    }
    while (i < n && p[i] < 0x80) ++i;
    if (i == n) break;
    // One sequence: the lead byte gives its length and the range of its second byte
    // (no overlong forms, no surrogates, nothing above U+10FFFF).
    const unsigned char lead = p[i];
    std::size_t length = 0;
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
    } else {
      return false;
    }
    if (n - i < length) return false;
    if (p[i + 1] < low || p[i + 1] > high) return false;
    for (std::size_t k = 2; k < length; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

void scan_input(std::string_view s, bool& tab_or_newline, bool& non_ascii) {
  std::size_t i = 0;
#if defined(__SSE2__)
  if (s.size() >= 16) {
    const __m128i tab = _mm_set1_epi8(0x09);
    const __m128i lf = _mm_set1_epi8(0x0A);
    const __m128i cr = _mm_set1_epi8(0x0D);
    __m128i any_tab = _mm_setzero_si128();
    __m128i any_high = _mm_setzero_si128();
    const auto scan_block = [&](std::size_t at) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + at));
      any_tab = _mm_or_si128(
          any_tab, _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, tab), _mm_cmpeq_epi8(v, lf)),
                                _mm_cmpeq_epi8(v, cr)));
      any_high = _mm_or_si128(any_high, v);
    };
    for (; i + 16 <= s.size(); i += 16) scan_block(i);
    // The last bytes, in a block that overlaps the previous one.
    if (i < s.size()) scan_block(s.size() - 16);
    tab_or_newline = _mm_movemask_epi8(any_tab) != 0;
    non_ascii = _mm_movemask_epi8(any_high) != 0;
    return;
  }
#endif
  // Fewer than 16 bytes (or no SSE2): 8 bytes at a time, the last word overlapping the one
  // before it.
  unsigned tabs = 0;
  unsigned high = 0;
  if (i + 4 <= s.size()) {
    std::uint64_t any_tab_word = 0;
    std::uint64_t any_high_word = 0;
    const auto scan_word = [&](std::uint64_t v) {
      // Tab, LF and CR are below 0x0E: a word with no byte below 0x0E (the most) is not
      // looked at closer.
      if (((v - 0x0E0E0E0E0E0E0E0Eu) & ~v & 0x8080808080808080u) != 0) {
        any_tab_word |= zero_bytes(v ^ 0x0909090909090909u) |
                        zero_bytes(v ^ 0x0A0A0A0A0A0A0A0Au) | zero_bytes(v ^ 0x0D0D0D0D0D0D0D0Du);
      }
      any_high_word |= v;
    };
    for (; i + 8 <= s.size(); i += 8) scan_word(load_word(s.data() + i));
    if (i < s.size()) {
      if (s.size() >= 8) {
        scan_word(load_word(s.data() + s.size() - 8));
      } else {  // 4 to 7 bytes: two 4-byte halves, the second overlapping the first
        std::uint32_t lo = 0;
        std::uint32_t hi = 0;
        std::memcpy(&lo, s.data(), 4);
        std::memcpy(&hi, s.data() + s.size() - 4, 4);
        // The four zero bytes above a half never match: 0x09, 0x0A and 0x0D are not zero.
        scan_word(lo);
        scan_word(hi);
      }
      i = s.size();
    }
    tabs = static_cast<unsigned>(any_tab_word != 0);
    high = static_cast<unsigned>((any_high_word & 0x8080808080808080u) != 0);
  }
  for (; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    tabs |= static_cast<unsigned>(c == 0x09 || c == 0x0A || c == 0x0D);
    high |= c & 0x80u;
  }
  tab_or_newline = tabs != 0;
  non_ascii = high != 0;
}

}  // namespace webshell::url::detail
