// Arguments of one page call: JSON text parsed once with simdjson, or a raw byte body.
#include "webshell/args.h"

#include <mutex>
#include <utility>

#include "core/json_access.h"
#include "core/json_text.h"
#include "webshell/text.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace webshell {

static_assert(kJsonPadding == simdjson::SIMDJSON_PADDING);

struct JsonParser {
  simdjson::dom::parser parser;
};

namespace {

// The code unit of a "\uXXXX" escape that starts at text[i] (the backslash), or -1 when
// text[i..] is not such an escape.
long escaped_unit(std::string_view text, std::size_t i) {
  if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return -1;
  long unit = 0;
  for (std::size_t k = i + 2; k < i + 6; ++k) {
    const int v = webshell::text::hex_digit(text[k]);
    if (v < 0) return -1;
    unit = unit * 16 + v;
  }
  return unit;
}

bool is_high(long unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low(long unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// JSON may spell a lone UTF-16 surrogate as an escape, which simdjson rejects. Such an escape
// becomes "\uFFFD"; a well-formed pair stays as written. Every other byte is copied unchanged,
// so text that was invalid before stays invalid.
std::string mend_surrogate_escapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c != '\\' || i + 1 >= text.size()) {
      out.push_back(c);
      ++i;
      continue;
    }
    const long unit = escaped_unit(text, i);
    if (unit < 0) {  // another escape ("\\", "\n", ...): copy both bytes so "\\u" is not misread
      out.append(text.substr(i, 2));
      i += 2;
      continue;
    }
    if (is_high(unit) && is_low(escaped_unit(text, i + 6))) {
      out.append(text.substr(i, 12));
      i += 12;
    } else if (is_high(unit) || is_low(unit)) {
      out.append("\\uFFFD");
      i += 6;
    } else {
      out.append(text.substr(i, 6));
      i += 6;
    }
  }
  return out;
}

// simdjson refuses a whole document when one integer does not fit 64 bits, although such a
// number is valid JSON (JSON.stringify writes 2**64 as 18446744073709552000). Outside strings,
// every integer token outside the 64-bit ranges gets ".0" appended, which makes it a double of the
// same value: the document parses, and whoever reads that member sees a fraction, not an
// error about the whole body. Run only after a parse failed with a number error.
bool beyond_64_bits(std::string_view digits, bool negative) {
  const std::string_view limit = negative ? "9223372036854775808" : "18446744073709551615";
  if (digits.size() != limit.size()) return digits.size() > limit.size();
  return digits > limit;
}

std::string widen_long_integers(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  bool in_string = false;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (in_string) {
      out.push_back(c);
      if (c == '\\' && i + 1 < text.size()) {
        out.push_back(text[i + 1]);
        i += 2;
        continue;
      }
      if (c == '"') in_string = false;
      ++i;
      continue;
    }
    if (c == '"') {
      in_string = true;
      out.push_back(c);
      ++i;
      continue;
    }
    if (c == '-' || (c >= '0' && c <= '9')) {
      std::size_t end = i + (c == '-' ? 1 : 0);
      const std::size_t digits_start = end;
      const auto digits_from = [&](std::size_t k) {
        while (k < text.size() && text[k] >= '0' && text[k] <= '9') ++k;
        return k;
      };
      end = digits_from(end);
      const std::size_t digits_end = end;
      bool integer = true;
      if (end < text.size() && text[end] == '.') {
        integer = false;
        end = digits_from(end + 1);
      }
      if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        integer = false;
        ++end;
        if (end < text.size() && (text[end] == '+' || text[end] == '-')) ++end;
        end = digits_from(end);
      }
      out.append(text.substr(i, end - i));
      if (integer &&
          beyond_64_bits(text.substr(digits_start, digits_end - digits_start), c == '-')) {
        out.append(".0");
      }
      i = end;
      continue;
    }
    out.push_back(c);
    ++i;
  }
  return out;
}

bool needs_mending(std::string_view text) {
  // Cheap pre-check: only a "\u" followed by d/D can start a surrogate escape.
  for (std::size_t i = text.find("\\u"); i != std::string_view::npos; i = text.find("\\u", i + 1)) {
    if (i + 2 < text.size() && (text[i + 2] == 'd' || text[i + 2] == 'D')) return true;
  }
  return false;
}

// A parser keeps its buffers between documents; building a fresh one for every call costs
// more than the parse of a large body. One spare parser is kept for the process, unless a
// huge body made it big (its buffers would stay resident for nothing).
constexpr std::size_t kLargestKeptCapacity = std::size_t{16} << 20;
std::mutex spare_mutex;
std::unique_ptr<JsonParser> spare_parser;  // guarded by spare_mutex

std::unique_ptr<JsonParser> take_parser() {
  {
    std::lock_guard lock(spare_mutex);
    if (spare_parser) return std::move(spare_parser);
  }
  return std::make_unique<JsonParser>();
}

void give_back(std::unique_ptr<JsonParser> parser) {
  if (!parser || parser->parser.capacity() > kLargestKeptCapacity) return;
  std::lock_guard lock(spare_mutex);
  if (!spare_parser) spare_parser = std::move(parser);
}

// simdjson reads up to SIMDJSON_PADDING bytes past the end of the text; they need only be
// allocated. A string read with that much spare capacity is parsed without a copy.
void pad(std::string& text) {
  if (text.capacity() - text.size() < simdjson::SIMDJSON_PADDING)
    text.reserve(text.size() + simdjson::SIMDJSON_PADDING);
}

// Strings of the top-level object at least this long are left out of the parsed document when
// they are plain (see find_long_strings): the parser would copy each one whole.
constexpr std::size_t kKeptLength = std::size_t{64} << 10;

// The first byte of text[from..] that a plain string cannot hold: a quote, a backslash, a
// control character, or a byte of 0x80 and above; text.size() when there is none.
std::size_t plain_run_end(std::string_view text, std::size_t from) {
#ifdef __SSE2__
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i space = _mm_set1_epi8(' ');
  while (text.size() - from >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from));
    // Signed: the bytes of 0x80 and above compare below the space as well.
    const __m128i stop =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                     _mm_cmplt_epi8(v, space));
    const int mask = _mm_movemask_epi8(stop);
    if (mask != 0)
      return from + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    from += 16;
  }
#endif
  for (; from < text.size(); ++from) {
    const auto c = static_cast<unsigned char>(text[from]);
    if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
  }
  return from;
}

// The quote that closes a string whose contents start at text[from]; text.size() when the
// string is not closed.
std::size_t string_end(std::string_view text, std::size_t from) {
  for (;;) {
    from = plain_run_end(text, from);
    if (from >= text.size() || text[from] == '"') return from;
    from += text[from] == '\\' ? 2 : 1;  // an escape is skipped whole, so "\"" does not close it
  }
}

// A long plain string of the top-level object: its member's place and where its contents lie.
struct LongString {
  std::size_t member;
  std::size_t begin;  // the first character after the opening quote
  std::size_t end;    // the closing quote
};

// The values of the top-level object that are strings of at least kKeptLength characters of
// printable ASCII and DEL, without escapes: text whose unescaped value is exactly the bytes
// between its quotes. Removing such contents changes neither whether the rest is valid JSON
// nor its meaning, so the remaining text can be parsed in their place. The walk only follows
// strings and brackets; on text that is not valid JSON it may find anything, which the caller
// detects by the parse of the rest.
std::vector<LongString> find_long_strings(std::string_view text) {
  std::vector<LongString> found;
  std::size_t i = text.find_first_not_of(" \t\n\r");
  if (i == std::string_view::npos || text[i] != '{') return found;
  int depth = 0;
  bool value_next = false;  // after a ':' of the top-level object
  std::size_t member = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"') {
      const std::size_t begin = i + 1;
      const std::size_t plain = plain_run_end(text, begin);
      const bool closed_plain = plain < text.size() && text[plain] == '"';
      const std::size_t end = closed_plain ? plain : string_end(text, plain);
      if (closed_plain && depth == 1 && value_next && end - begin >= kKeptLength)
        found.push_back({member, begin, end});
      value_next = false;
      i = end + 1;
      continue;
    }
    switch (c) {
      case '{':
      case '[':
        ++depth;
        value_next = false;
        break;
      case '}':
      case ']':
        --depth;
        value_next = false;
        break;
      case ':':
        value_next = depth == 1;
        break;
      case ',':
        if (depth == 1) ++member;
        value_next = false;
        break;
      case ' ':
      case '\t':
      case '\n':
      case '\r':
        break;
      default:
        value_next = false;
    }
    ++i;
  }
  return found;
}

// Whether each left-out string is, in the parsed rest, the member the walk counted and now an
// empty string (always so when the text is valid JSON).
bool left_out_as_empty(simdjson::dom::element root, const std::vector<LongString>& strings) {
  simdjson::dom::object object;
  if (root.get_object().get(object) != simdjson::SUCCESS) return false;
  std::size_t member = 0;
  auto next = strings.begin();
  for (const auto field : object) {
    if (next == strings.end()) break;
    if (member++ != next->member) continue;
    std::string_view value;
    if (field.value.get_string().get(value) != simdjson::SUCCESS || !value.empty()) return false;
    ++next;
  }
  return next == strings.end();
}

// `text` with the contents of the given strings left out (each becomes "").
std::string without_contents(std::string_view text, const std::vector<LongString>& strings) {
  std::size_t kept = text.size();
  for (const LongString& s : strings) kept -= s.end - s.begin;
  std::string out;
  out.reserve(kept + simdjson::SIMDJSON_PADDING);
  std::size_t from = 0;
  for (const LongString& s : strings) {
    out.append(text.substr(from, s.begin - from));
    from = s.end;
  }
  out.append(text.substr(from));
  return out;
}

}  // namespace

Args::Args() = default;
Args::Args(Args&&) noexcept = default;
Args& Args::operator=(Args&& other) noexcept {
  if (this != &other) {
    give_back(std::move(parser_));
    raw_ = std::move(other.raw_);
    parser_ = std::move(other.parser_);
    root_ = other.root_;
    error_ = std::move(other.error_);
    text_ = std::move(other.text_);  // a long body's buffer moves with it: kept_ stays valid
    kept_ = std::move(other.kept_);
  }
  return *this;
}
Args::~Args() { give_back(std::move(parser_)); }

// The parsed document lives in the parser (strings included), so the text is dropped on return,
// unless long strings were left out of the document: then it is kept for them.
void Args::parse(std::string text, bool keep_long_strings) {
  parser_ = take_parser();
  if (needs_mending(text)) text = mend_surrogate_escapes(text);
  if (keep_long_strings && text.size() >= kKeptLength) {
    pad(text);  // before any view into it is taken; a kept string is parsed where it stands
    const std::vector<LongString> strings = find_long_strings(text);
    if (!strings.empty()) {
      parse_document(without_contents(text, strings));
      if (error_.empty() && left_out_as_empty(element_of(root_), strings)) {
        kept_.reserve(strings.size());
        for (const LongString& s : strings)
          kept_.push_back(
              {s.member, std::string_view(text).substr(s.begin, s.end - s.begin), {}, {}});
        text_ = std::move(text);  // its buffer moves along: the views stay valid
        return;
      }
      // Not the document the walk saw (the text is not valid JSON): the whole text decides.
      error_.clear();
      root_ = {};
    }
  }
  parse_document(std::move(text));
}

void Args::parse_document(std::string text) {
  pad(text);
  auto parsed = parser_->parser.parse(text.data(), text.size(), false);
  if (parsed.error() == simdjson::NUMBER_ERROR) {
    text = widen_long_integers(text);
    pad(text);
    parsed = parser_->parser.parse(text.data(), text.size(), false);
  }
  if (parsed.error() == simdjson::UTF8_ERROR) {
    error_ = "the arguments are not valid UTF-8 text";
  } else if (parsed.error() == simdjson::EMPTY) {
    error_ = "the arguments are empty, not a JSON object";
  } else if (parsed.error()) {
    error_ = std::string("the arguments are not valid JSON (") +
             simdjson::error_message(parsed.error()) + ")";
  } else if (parsed.value_unsafe().type() != simdjson::dom::element_type::OBJECT) {
    error_ = "the arguments are not a JSON object";
  } else {
    root_ = json_value_of(parsed.value_unsafe());
  }
}

Args Args::from_json_text(std::string body) {
  Args args;
  args.parse(std::move(body));
  return args;
}

Args Args::from_json_and_text(std::string json, std::string_view member, std::string text) {
  Args args;
  // The JSON text is parsed whole (any long string in it copied into the document): text_ is
  // the value's alone.
  args.parse(std::move(json), /*keep_long_strings=*/false);
  if (!args.error_.empty()) return args;
  // The first member of that name is the one, as in a lookup; it must stand there as "".
  const simdjson::dom::object root = element_of(args.root_).get_object().value_unsafe();
  std::size_t index = 0;
  for (auto field = root.begin(); field != root.end(); ++field, ++index) {
    if (!field.key_equals(member)) continue;
    std::string_view value;
    if (field.value().get_string().get(value) != simdjson::SUCCESS || !value.empty()) break;
    // The body itself becomes the value: it is moved, not copied.
    args.text_ = std::move(text);
    args.kept_.push_back({index, {}, {}, {}, true});
    return args;
  }
  args.error_ = "the arguments could not be read (the long string has no member)";
  args.root_ = {};
  return args;
}

Args Args::from_bytes(std::vector<std::uint8_t> bytes) {
  Args args;
  args.raw_ = std::move(bytes);
  return args;
}

std::optional<std::size_t> Args::kept_index(std::string_view key) const {
  if (kept_.empty() || raw_ || !error_.empty()) return std::nullopt;
  // The first member of that name decides, as in a lookup of the document.
  const simdjson::dom::object root = element_of(root_).get_object().value_unsafe();
  std::size_t member = 0;
  for (auto field = root.begin(); field != root.end(); ++field, ++member) {
    if (!field.key_equals(key)) continue;
    for (std::size_t i = 0; i < kept_.size(); ++i)
      if (kept_[i].member == member) return i;
    return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::string_view> Args::long_string(std::string_view key) const {
  const std::optional<std::size_t> index = kept_index(key);
  if (!index) return std::nullopt;
  return kept_text(kept_[*index]);
}

std::optional<std::string> Args::take_long_string(std::string_view key) {
  const std::optional<std::size_t> index = kept_index(key);
  if (!index) return std::nullopt;
  if (!kept_[*index].whole) return std::string(kept_[*index].text);
  kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(*index));
  return std::move(text_);
}

std::expected<std::optional<JsonValue>, std::string> Args::get(std::string_view key) const {
  if (raw_) return std::unexpected("the arguments are a raw byte body, not a JSON object");
  if (!error_.empty()) return std::unexpected(error_);
  if (const std::optional<std::size_t> index = kept_index(key)) {
    KeptString& kept = kept_[*index];
    if (!kept.parsed) {
      // A document of its own: the string with its quotes, where it stands in the body. What
      // follows it there (the rest of the body and its padding) is readable, as the parser
      // needs, and is not part of the document. A whole-body value is written as JSON first
      // (the document holds its own copy of every string, so that text need not stay).
      auto parser = std::make_unique<JsonParser>();
      std::string quoted;
      if (kept.whole) {
        quoted = json_string_text(text_);
        pad(quoted);
      }
      const std::string_view document =
          kept.whole ? std::string_view(quoted)
                     : std::string_view(kept.text.data() - 1, kept.text.size() + 2);
      auto parsed = parser->parser.parse(document.data(), document.size(), false);
      if (parsed.error())
        return std::unexpected(std::string("the arguments could not be read (") +
                               simdjson::error_message(parsed.error()) + ")");
      kept.root = json_value_of(parsed.value_unsafe());
      kept.parsed = std::move(parser);
    }
    return kept.root;
  }
  return root_.find(key);
}

}  // namespace webshell
