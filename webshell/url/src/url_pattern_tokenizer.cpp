// The tokenizer of URL pattern texts, state for state as the URL Pattern Standard writes it.
#include "url_pattern_tokenizer.h"

#include <unicode/uchar.h>

namespace webshell::url::pattern {

// ASCII is settled here without asking ICU: "$" and "_" pass in both positions, a digit passes
// except as the first code point. U+200C and U+200D, the zero-width joiners, are accepted after
// the first position as well.
bool is_valid_name_code_point(char32_t c, bool first) {
  if (c == U'$' || c == U'_') return true;
  if (c < 0x80) {
    const bool alpha = (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
    return first ? alpha : alpha || (c >= U'0' && c <= U'9');
  }
  if (first) return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ID_START);
  return c == 0x200C || c == 0x200D ||
         u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ID_CONTINUE);
}

namespace {

bool is_ascii(char32_t c) { return c < 0x80; }

// index_ is where the current token starts, next_ is the read cursor and cp_ the code point last
// read. Adding a token moves index_, which is what makes the loop in run() advance.
class Tokenizer {
 public:
  Tokenizer(std::u32string_view input, TokenizePolicy policy) : input_(input), policy_(policy) {}

  std::expected<std::vector<Token>, std::string> run() {
    const std::size_t length = input_.size();
    while (index_ < length) {
      seek_and_get_next(index_);
      if (cp_ == U'*') {
        add_default(TokenType::asterisk);
        continue;
      }
      if (cp_ == U'+' || cp_ == U'?') {
        add_default(TokenType::other_modifier);
        continue;
      }
      if (cp_ == U'\\') {
        // A backslash at the very end has nothing to escape, and get_next() would read past the
        // input.
        if (index_ == length - 1) {
          if (!error(next_, index_)) return std::unexpected(error_);
          continue;
        }
        const std::size_t escaped_index = next_;
        get_next();
        add(TokenType::escaped_char, next_, escaped_index, next_ - escaped_index);
        continue;
      }
      if (cp_ == U'{') {
        add_default(TokenType::open);
        continue;
      }
      if (cp_ == U'}') {
        add_default(TokenType::close);
        continue;
      }
      if (cp_ == U':') {
        std::size_t name_position = next_;
        const std::size_t name_start = name_position;
        while (name_position < length) {
          seek_and_get_next(name_position);
          // The first code point gets the stricter test. After a break next_ is already past the
          // rejected code point, so name_position marks the end: for ":id/" the name starts at 1
          // and stops at 3, giving "id", and scanning resumes at "/".
          if (!is_valid_name_code_point(cp_, name_position == name_start)) break;
          name_position = next_;
        }
        // A colon without a name: under the lenient policy the colon alone becomes an invalid_char
        // token and scanning resumes right after it.
        if (name_position <= name_start) {
          if (!error(name_start, index_)) return std::unexpected(error_);
          continue;
        }
        add(TokenType::name, name_position, name_start, name_position - name_start);
        continue;
      }
      if (cp_ == U'(') {
        if (!regexp()) return std::unexpected(error_);
        continue;
      }
      add_default(TokenType::character);
    }
    // index_ equals the input length here. Even an empty input yields this one token.
    add(TokenType::end, index_, index_, 0);
    return std::move(tokens_);
  }

 private:
  // Answers false when the error is fatal (strict policy).
  bool error(std::size_t next_position, std::size_t value_position) {
    if (policy_ == TokenizePolicy::strict) {
      error_ = "invalid pattern at position " + std::to_string(value_position);
      return false;
    }
    // The bad span becomes a token and index_ moves to next_position, so the caller just carries
    // on with its loop.
    add(TokenType::invalid_char, next_position, value_position, next_position - value_position);
    return true;
  }

  // Entered with "(" already read, hence depth 1. Each failure passes `start` as the next
  // position, so under the lenient policy only the "(" turns into an invalid_char and the text
  // after it is tokenized afresh.
  bool regexp() {
    const std::size_t length = input_.size();
    std::size_t depth = 1;
    std::size_t position = next_;
    const std::size_t start = position;
    bool failed = false;
    while (position < length) {
      seek_and_get_next(position);
      if (!is_ascii(cp_) || (position == start && cp_ == U'?')) {
        if (!error(start, index_)) return false;
        failed = true;
        break;
      }
      if (cp_ == U'\\') {
        if (position == length - 1) {
          if (!error(start, index_)) return false;
          failed = true;
          break;
        }
        // The escaped code point is consumed together with its backslash, so "\)" does not close
        // the group and "\(" does not open one.
        get_next();
        if (!is_ascii(cp_)) {
          if (!error(start, index_)) return false;
          failed = true;
          break;
        }
        position = next_;
        continue;
      }
      if (cp_ == U')') {
        --depth;
        if (depth == 0) {
          position = next_;
          break;
        }
      } else if (cp_ == U'(') {
        ++depth;
        // The look-ahead below needs one more code point, so an opening parenthesis in last place
        // has to fail first.
        if (position == length - 1) {
          if (!error(start, index_)) return false;
          failed = true;
          break;
        }
        const std::size_t temporary = next_;
        get_next();
        // A nested group has to start with "(?", so a plain capturing group inside the regexp is
        // refused.
        if (cp_ != U'?') {
          if (!error(start, index_)) return false;
          failed = true;
          break;
        }
        // Undoes the look-ahead, so that the "?" is scanned by the next round of the loop.
        next_ = temporary;
      }
      position = next_;
    }
    // error() has already added the token and moved index_; adding another here would cover the
    // same text twice.
    if (failed) return true;
    if (depth != 0) return error(start, index_);
    // position is just past the closing parenthesis, which the 1 takes off: for "(ab)" start is 1
    // and position 4, so the length is 2.
    const std::size_t regexp_length = position - start - 1;
    if (regexp_length == 0) return error(start, index_);
    add(TokenType::regexp, position, start, regexp_length);
    return true;
  }

  void get_next() {
    cp_ = input_[next_];
    ++next_;
  }
  void seek_and_get_next(std::size_t position) {
    next_ = position;
    get_next();
  }
  void add(TokenType type, std::size_t next_position, std::size_t value_position,
           std::size_t value_length) {
    // The token records index_ before it moves, so its index is that of the opening mark while the
    // value may start later: ":id" at the start has index 0 and value "id".
    tokens_.push_back(
        Token{type, index_, std::u32string(input_.substr(value_position, value_length))});
    index_ = next_position;
  }
  void add_default(TokenType type) { add(type, next_, index_, next_ - index_); }

  std::u32string_view input_;
  TokenizePolicy policy_;
  std::vector<Token> tokens_;
  std::size_t index_ = 0;
  std::size_t next_ = 0;
  char32_t cp_ = 0;
  std::string error_;
};

}  // namespace

std::expected<std::vector<Token>, std::string> tokenize(std::u32string_view input,
                                                        TokenizePolicy policy) {
  return Tokenizer(input, policy).run();
}

}  // namespace webshell::url::pattern
