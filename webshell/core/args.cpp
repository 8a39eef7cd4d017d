// Arguments of one page call: JSON text parsed once with simdjson, or a raw byte body.
#include "webshell/args.h"

#include <mutex>
#include <utility>

namespace webshell {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of a "\uXXXX" escape that starts at text[i] (the backslash), or -1 when
// text[i..] is not such an escape.
long escaped_unit(std::string_view text, std::size_t i) {
  if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return -1;
  long unit = 0;
  for (std::size_t k = i + 2; k < i + 6; ++k) {
    const int v = hex_value(text[k]);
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
std::unique_ptr<simdjson::dom::parser> spare_parser;  // guarded by spare_mutex

std::unique_ptr<simdjson::dom::parser> take_parser() {
  {
    std::lock_guard lock(spare_mutex);
    if (spare_parser) return std::move(spare_parser);
  }
  return std::make_unique<simdjson::dom::parser>();
}

void give_back(std::unique_ptr<simdjson::dom::parser> parser) {
  if (!parser || parser->capacity() > kLargestKeptCapacity) return;
  std::lock_guard lock(spare_mutex);
  if (!spare_parser) spare_parser = std::move(parser);
}

// simdjson reads up to SIMDJSON_PADDING bytes past the end of the text; they need only be
// allocated. A string read with that much spare capacity is parsed without a copy.
void pad(std::string& text) {
  if (text.capacity() - text.size() < simdjson::SIMDJSON_PADDING)
    text.reserve(text.size() + simdjson::SIMDJSON_PADDING);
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
  }
  return *this;
}
Args::~Args() { give_back(std::move(parser_)); }

// The parsed document lives in the parser (strings included), so the text is dropped on return.
void Args::parse(std::string text) {
  parser_ = take_parser();
  if (needs_mending(text)) text = mend_surrogate_escapes(text);
  pad(text);
  auto parsed = parser_->parse(text.data(), text.size(), false);
  if (parsed.error() == simdjson::NUMBER_ERROR) {
    text = widen_long_integers(text);
    pad(text);
    parsed = parser_->parse(text.data(), text.size(), false);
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
    root_ = parsed.value_unsafe();
  }
}

Args Args::from_json(std::string_view body) {
  std::string text;
  text.reserve(body.size() + simdjson::SIMDJSON_PADDING);
  text.assign(body);
  return from_json_text(std::move(text));
}

Args Args::from_json_text(std::string body) {
  Args args;
  args.parse(std::move(body));
  return args;
}

Args Args::from_bytes(std::vector<std::uint8_t> bytes) {
  Args args;
  args.raw_ = std::move(bytes);
  return args;
}

std::expected<std::optional<simdjson::dom::element>, std::string> Args::get(
    std::string_view key) const {
  if (raw_) return std::unexpected("the arguments are a raw byte body, not a JSON object");
  if (!error_.empty()) return std::unexpected(error_);
  simdjson::dom::element value;
  if (root_.get_object().at_key(key).get(value) != simdjson::SUCCESS) return std::nullopt;
  return value;
}

}  // namespace webshell
