// Domain to ASCII: the UTS #46 step (uts46.h: ICU, or the system's IDNA on Windows) and the
// forbidden domain code point check.
//
// A domain goes to UTS #46 label by label, never whole: both ICU and the Windows call take
// time that grows with the number of labels times the length of the domain, so a host of a
// million short labels would take minutes. Labels are grouped into pieces of at most
// kPieceBytes (a longer label is a piece of its own), which keeps the cost linear in the
// length of the host. Plain ASCII labels (no "xn--" prefix) never reach UTS #46: mapping only
// lower-cases them.
//
// The one rule of UTS #46 that looks at more than one label is CheckBidi: once any label is
// right-to-left, every label must pass the bidi rule. Its two facts per piece are asked of
// UTS #46 with a prefix label of known direction: "0." (a label that fails the rule, so the
// answer fails exactly when the piece is right-to-left) and "\u05D0." (a right-to-left label
// that passes, so the answer fails exactly when some label of the piece fails the rule). The
// first question is only asked of pieces that can be right-to-left at all.
#include "url_detail.h"
#include "uts46.h"
#include "webshell/url/url.h"

namespace webshell::url {
namespace {

// Longest run of labels sent to UTS #46 in one call.
constexpr std::size_t kPieceBytes = 256;
// Longest domain that beStrict still sends whole (any answer is at most 254 bytes long).
constexpr std::size_t kStrictWholeBytes = 1024;

bool is_ascii(std::string_view domain) {
  for (const char c : domain) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

bool has_ace_prefix(std::string_view label) {
  return label.size() >= 4 && (label[0] | 0x20) == 'x' && (label[1] | 0x20) == 'n' &&
         label[2] == '-' && label[3] == '-';
}

// ASCII without the "xn--" prefix: UTS #46 maps such a label by lower-casing alone.
bool is_plain_ascii_label(std::string_view label) {
  return is_ascii(label) && !has_ace_prefix(label);
}

// The bidi rule for a lower-cased ASCII label (every ASCII letter is L, digits are EN): starts
// with a letter, ends with a letter or digit, and holds no paragraph, segment or white-space
// separator. The empty label has no direction.
bool ascii_label_passes_bidi_rule(std::string_view label) {
  if (label.empty()) return true;
  const auto first = static_cast<unsigned char>(label.front());
  const auto last = static_cast<unsigned char>(label.back());
  if (first < 'a' || first > 'z') return false;
  if (!((last >= 'a' && last <= 'z') || (last >= '0' && last <= '9'))) return false;
  for (const char ch : label) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20)) return false;
  }
  return true;
}

// Whether a label may be right-to-left after mapping: it holds a code point of a block
// with right-to-left or Arabic-number characters, or of the few characters that map to one
// (U+2135-2138, the Hebrew letter symbols), or it is an "xn--" label that decodes to anything.
// Invalid UTF-8 is left to UTS #46, which refuses it.
bool label_may_be_bidi(std::string_view label) {
  if (has_ace_prefix(label)) return true;
  for (std::size_t i = 0; i < label.size(); ++i) {
    const auto b = static_cast<unsigned char>(label[i]);
    if (b < 0x80) continue;
    char32_t cp = 0;
    std::size_t extra = 0;
    if (b >= 0xF0) {
      cp = b & 0x07u;
      extra = 3;
    } else if (b >= 0xE0) {
      cp = b & 0x0Fu;
      extra = 2;
    } else if (b >= 0xC0) {
      cp = b & 0x1Fu;
      extra = 1;
    } else {
      continue;
    }
    for (std::size_t k = 0; k < extra && i + 1 < label.size(); ++k) {
      ++i;
      cp = (cp << 6) | (static_cast<unsigned char>(label[i]) & 0x3Fu);
    }
    if (detail::may_map_to_bidi(cp)) return true;
  }
  return false;
}

std::unexpected<ParseError> invalid_domain() {
  return std::unexpected(ParseError{"invalid domain"});
}

// Calls `plain(label, dot_follows)` for each plain ASCII label and `piece(text, dot_follows,
// may_be_bidi)` for each piece of other labels, in order; stops at the first false answer.
template <typename Plain, typename Piece>
bool for_each_piece(std::string_view domain, Plain&& plain, Piece&& piece) {
  std::size_t piece_begin = std::string_view::npos;
  std::size_t piece_end = 0;
  bool piece_may_be_bidi = false;
  const auto flush = [&](bool dot_follows) {
    if (piece_begin == std::string_view::npos) return true;
    const bool ok =
        piece(domain.substr(piece_begin, piece_end - piece_begin), dot_follows, piece_may_be_bidi);
    piece_begin = std::string_view::npos;
    piece_may_be_bidi = false;
    return ok;
  };
  std::size_t pos = 0;
  while (true) {
    const std::size_t dot = domain.find('.', pos);
    const std::size_t end = dot == std::string_view::npos ? domain.size() : dot;
    const std::string_view label = domain.substr(pos, end - pos);
    if (is_plain_ascii_label(label)) {
      if (!flush(true) || !plain(label, dot != std::string_view::npos)) return false;
    } else {
      if (piece_begin != std::string_view::npos && end - piece_begin > kPieceBytes) {
        if (!flush(true)) return false;
      }
      if (piece_begin == std::string_view::npos) piece_begin = pos;
      piece_end = end;
      piece_may_be_bidi = piece_may_be_bidi || label_may_be_bidi(label);
    }
    if (dot == std::string_view::npos) break;
    pos = dot + 1;
  }
  return flush(false);
}

// UTS #46 with beStrict off, by pieces (see the top of the file). Answers the mapped domain
// before the forbidden domain code point check.
std::expected<std::string, ParseError> lenient_to_ascii(std::string_view domain) {
  std::string out;
  out.reserve(domain.size() + domain.size() / 2 + 16);
  bool bidi_domain = false;
  std::string probe;
  const bool mapped = for_each_piece(
      domain,
      [&](std::string_view label, bool dot_follows) {
        for (const char c : label) out += detail::ascii_lower(c);
        if (dot_follows) out += '.';
        return true;
      },
      [&](std::string_view piece, bool dot_follows, bool may_be_bidi) {
        auto ascii = detail::uts46_to_ascii(piece, false);
        if (!ascii) return false;
        out += *ascii;
        if (dot_follows) out += '.';
        if (may_be_bidi && !bidi_domain) {
          probe.assign("0.");
          probe += piece;
          bidi_domain = !detail::uts46_to_ascii(probe, false).has_value();
        }
        return true;
      });
  if (!mapped) return invalid_domain();
  if (!bidi_domain) return out;
  // A right-to-left domain: every label must pass the bidi rule.
  std::string lowered;
  const bool passes = for_each_piece(
      domain,
      [&](std::string_view label, bool) {
        lowered.clear();
        for (const char c : label) lowered += detail::ascii_lower(c);
        return ascii_label_passes_bidi_rule(lowered);
      },
      [&](std::string_view piece, bool, bool) {
        probe.assign("\xD7\x90.");
        probe += piece;
        return detail::uts46_to_ascii(probe, false).has_value();
      });
  if (!passes) return invalid_domain();
  return out;
}

}  // namespace

std::expected<std::string, ParseError> domain_to_ascii(std::string_view domain, bool be_strict) {
  if (domain.size() > (std::size_t{1} << 30)) return invalid_domain();
  std::string result;
  if (!be_strict && is_ascii(domain)) {
    // An ASCII domain is only lower-cased; its "xn--" labels are kept as they are.
    if (!detail::ascii_domain_to_ascii(domain, result)) return invalid_domain();
    return result;
  }
  if (be_strict && domain.size() > kStrictWholeBytes) {
    // beStrict answers what the lenient mapping answers or fails, and never more than 254
    // bytes (VerifyDnsLength); a long domain that maps to more fails without a whole call.
    auto lenient = lenient_to_ascii(domain);
    if (!lenient || lenient->size() > 254) return invalid_domain();
  }
  auto mapped = be_strict ? detail::uts46_to_ascii(domain, true) : lenient_to_ascii(domain);
  if (!mapped) return mapped;
  result = std::move(*mapped);
  if (result.empty()) return invalid_domain();
  for (const char c : result) {
    if (detail::is_forbidden_domain_code_point(static_cast<unsigned char>(c))) {
      return invalid_domain();
    }
  }
  return result;
}

std::string domain_to_unicode(std::string_view domain) {
  std::string out;
  out.reserve(domain.size() + 16);
  std::size_t pos = 0;
  while (true) {
    const std::size_t dot = domain.find('.', pos);
    const std::size_t end = dot == std::string_view::npos ? domain.size() : dot;
    const std::string_view label = domain.substr(pos, end - pos);
    std::optional<std::string> shown;
    if (!is_plain_ascii_label(label)) shown = detail::uts46_label_to_unicode(label);
    if (shown) {
      out += *shown;
    } else {
      for (const char c : label) out += detail::ascii_lower(c);
    }
    if (dot == std::string_view::npos) break;
    out += '.';
    pos = dot + 1;
  }
  return out;
}

namespace detail {

bool may_map_to_bidi(char32_t cp) {
  return (cp >= 0x0590 && cp <= 0x08FF) || cp == 0x200F || (cp >= 0x2135 && cp <= 0x2138) ||
         (cp >= 0xFB1D && cp <= 0xFDFF) || (cp >= 0xFE70 && cp <= 0xFEFF) ||
         (cp >= 0x10800 && cp <= 0x10FFF) || (cp >= 0x1E800 && cp <= 0x1EFFF);
}

bool ascii_domain_to_ascii(std::string_view input, std::string& out) {
  if (input.empty()) return false;
  out.resize(input.size());
  std::uint16_t seen = 0;
  for (std::size_t i = 0; i < input.size(); ++i) {
    const auto c = static_cast<unsigned char>(input[i]);
    const std::uint16_t cls = kByteClasses[c];
    seen |= cls;
    out[i] = static_cast<char>(c | ((cls & kUpperAlpha) << 3));
  }
  return (seen & kForbiddenDomain) == 0;
}

}  // namespace detail

}  // namespace webshell::url
