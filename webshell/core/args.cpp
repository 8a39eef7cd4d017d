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
constexpr std::size_t kLargestKeptCapacity = 16 * 1024 * 1024;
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

}  // namespace

Args::Args() = default;
Args::Args(Args&&) noexcept = default;
Args& Args::operator=(Args&& other) noexcept {
  if (this != &other) {
    give_back(std::move(parser_));
    raw_ = std::move(other.raw_);
    parser_ = std::move(other.parser_);
    text_ = std::move(other.text_);
    root_ = other.root_;
    error_ = std::move(other.error_);
  }
  return *this;
}
Args::~Args() { give_back(std::move(parser_)); }

Args Args::from_json(std::string_view body) {
  Args args;
  args.parser_ = take_parser();
  args.text_ = needs_mending(body) ? simdjson::padded_string(mend_surrogate_escapes(body))
                                   : simdjson::padded_string(body);
  auto parsed = args.parser_->parse(args.text_);
  if (parsed.error() == simdjson::UTF8_ERROR) {
    args.error_ = "the arguments are not valid UTF-8 text";
  } else if (parsed.error() == simdjson::EMPTY) {
    args.error_ = "the arguments are empty, not a JSON object";
  } else if (parsed.error()) {
    args.error_ = std::string("the arguments are not valid JSON (") +
                  simdjson::error_message(parsed.error()) + ")";
  } else if (parsed.value_unsafe().type() != simdjson::dom::element_type::OBJECT) {
    args.error_ = "the arguments are not a JSON object";
  } else {
    args.root_ = parsed.value_unsafe();
  }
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
