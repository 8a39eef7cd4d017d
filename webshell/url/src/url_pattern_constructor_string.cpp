// The constructor-string parser, state for state as the URL Pattern Standard writes it.
#include "url_pattern_constructor_string.h"

#include "url_pattern_canonicalize.h"
#include "url_pattern_component.h"
#include "url_pattern_tokenizer.h"
#include "webshell/text.h"

namespace webshell::url::pattern {

namespace {

enum class State {
  init,
  protocol,
  authority,
  username,
  password,
  hostname,
  port,
  pathname,
  search,
  hash,
  done,
};

// Good for a single run(), which moves the result out.
class ConstructorStringParser {
 public:
  ConstructorStringParser(std::u32string input, std::vector<Token> tokens)
      : input_(std::move(input)), tokens_(std::move(tokens)) {}

  std::expected<URLPatternInit, std::string> run() {
    while (index_ < tokens_.size()) {
      // One token forward by default. rewind() and change_state() set index_ themselves and zero
      // this, so that the addition at the end of the round does not skip a token.
      increment_ = 1;
      if (tokens_[index_].type == TokenType::end) {
        // No protocol was found, so the text is relative. It is read again from the start as a
        // hash, search or pathname, depending on its first token.
        if (state_ == State::init) {
          rewind();
          if (is_hash_prefix()) {
            change_state(State::hash, 1);
          } else if (is_search_prefix()) {
            change_state(State::search, 1);
          } else {
            change_state(State::pathname, 0);
          }
          index_ += increment_;
          continue;
        }
        if (state_ == State::authority) {
          rewind_and_set(State::hostname);
          index_ += increment_;
          continue;
        }
        change_state(State::done, 0);
        break;
      }
      // Delimiters inside "{...}" belong to the group and do not end a component, so tokens are
      // skipped until the depth is back to zero.
      if (tokens_[index_].type == TokenType::open) {
        ++group_depth_;
        index_ += increment_;
        continue;
      }
      if (group_depth_ > 0) {
        if (tokens_[index_].type == TokenType::close) {
          --group_depth_;
        } else {
          index_ += increment_;
          continue;
        }
      }
      switch (state_) {
        case State::init:
          // Only shows that a protocol exists; the protocol state then walks the same tokens again
          // and stores it.
          if (is_char(index_, U':')) rewind_and_set(State::protocol);
          break;
        case State::protocol:
          if (is_char(index_, U':')) {
            // Must run before the state changes: it compiles the text from component_start_ to the
            // current token, and its answer affects both the next state and the default pathname.
            if (!compute_protocol_matches_special_scheme()) return std::unexpected(error_);
            State next = State::pathname;
            std::size_t skip = 1;
            if (is_char(index_ + 1, U'/') && is_char(index_ + 2, U'/')) {
              next = State::authority;
              skip = 3;
            } else if (protocol_is_special_) {
              // A special scheme has an authority even without "//"; any other scheme goes
              // straight to the pathname.
              next = State::authority;
            }
            change_state(next, skip);
          }
          break;
        case State::authority:
          // Whether the text starts with credentials is known only once an "@" turns up before the
          // path, search or hash.
          if (is_char(index_, U'@')) {
            rewind_and_set(State::username);
          } else if (is_char(index_, U'/') || is_search_prefix() || is_hash_prefix()) {
            rewind_and_set(State::hostname);
          }
          break;
        case State::username:
          if (is_char(index_, U':')) {
            change_state(State::password, 1);
          } else if (is_char(index_, U'@')) {
            change_state(State::hostname, 1);
          }
          break;
        case State::password:
          if (is_char(index_, U'@')) change_state(State::hostname, 1);
          break;
        case State::hostname:
          // Tracks brackets so that the colons in "[::1]" are not taken for the start of a port.
          if (is_char(index_, U'[')) {
            ++ipv6_depth_;
          } else if (is_char(index_, U']')) {
            --ipv6_depth_;
          } else if (is_char(index_, U':') && ipv6_depth_ == 0) {
            change_state(State::port, 1);
          } else if (is_char(index_, U'/')) {
            // A skip of 0 keeps the "/" as the first character of the pathname; the other
            // delimiters are skipped with 1.
            change_state(State::pathname, 0);
          } else if (is_search_prefix()) {
            change_state(State::search, 1);
          } else if (is_hash_prefix()) {
            change_state(State::hash, 1);
          }
          break;
        case State::port:
          if (is_char(index_, U'/')) {
            change_state(State::pathname, 0);
          } else if (is_search_prefix()) {
            change_state(State::search, 1);
          } else if (is_hash_prefix()) {
            change_state(State::hash, 1);
          }
          break;
        case State::pathname:
          if (is_search_prefix()) {
            change_state(State::search, 1);
          } else if (is_hash_prefix()) {
            change_state(State::hash, 1);
          }
          break;
        case State::search:
          if (is_hash_prefix()) change_state(State::hash, 1);
          break;
        case State::hash:
        case State::done:
          break;
      }
      index_ += increment_;
    }
    // A hostname without a port means the default port, so the port must be empty and not, by
    // being unset, turn into "*" later.
    if (result_.hostname && !result_.port) result_.port = "";
    return std::move(result_);
  }

 private:
  // Looking ahead past the end yields the last token. The list must not be empty, which holds
  // because run() works only while index_ is inside it.
  const Token& safe_token(std::size_t i) const {
    return i < tokens_.size() ? tokens_[i] : tokens_.back();
  }
  // A non-special pattern character with the given value.
  bool is_char(std::size_t i, char32_t value) const {
    // Accepts invalid_char too, so a delimiter that the lenient tokenizer could not fit into
    // pattern syntax still separates components.
    const Token& t = safe_token(i);
    if (t.value.size() != 1 || t.value[0] != value) return false;
    return t.type == TokenType::character || t.type == TokenType::escaped_char ||
           t.type == TokenType::invalid_char;
  }
  // An unescaped "?" is also the "optional" modifier. After a name, a regexp, a "}" or a "*" it
  // belongs to that item, so in "/:id?" it is a modifier, but in "/a?b" it starts the search.
  bool is_search_prefix() const {
    if (is_char(index_, U'?')) return true;
    const Token& t = tokens_[index_];
    if (t.value != U"?") return false;
    if (index_ == 0) return true;
    const TokenType previous = safe_token(index_ - 1).type;
    return !(previous == TokenType::name || previous == TokenType::regexp ||
             previous == TokenType::close || previous == TokenType::asterisk);
  }
  bool is_hash_prefix() const { return is_char(index_, U'#'); }

  void rewind() {
    index_ = component_start_;
    increment_ = 0;
  }
  void rewind_and_set(State s) {
    rewind();
    state_ = s;
  }

  // Covers the text up to, but not including, the current token. component_start_ counts tokens,
  // while Token::index is an offset into input_ in code points, so the two must not be mixed.
  std::string component_string() const {
    const std::size_t start = safe_token(component_start_).index;
    const std::size_t end = tokens_[index_].index;
    if (end <= start) return std::string();
    return text::encoded_utf8(std::u32string_view(input_).substr(start, end - start));
  }

  // Returns null for the states that have no field of their own; change_state() leaves those out
  // before dereferencing.
  std::optional<std::string>* slot(State s) {
    switch (s) {
      case State::protocol:
        return &result_.protocol;
      case State::username:
        return &result_.username;
      case State::password:
        return &result_.password;
      case State::hostname:
        return &result_.hostname;
      case State::port:
        return &result_.port;
      case State::pathname:
        return &result_.pathname;
      case State::search:
        return &result_.search;
      case State::hash:
        return &result_.hash;
      default:
        return nullptr;
    }
  }

  // Stores the component just finished, fills in those jumped over, and starts the next one skip
  // tokens further on. It must be called while index_ is still on the delimiter.
  void change_state(State next, std::size_t skip) {
    if (state_ != State::init && state_ != State::authority && state_ != State::done) {
      *slot(state_) = component_string();
    }
    if (state_ != State::init && next != State::done) {
      const bool before_host = state_ == State::protocol || state_ == State::authority ||
                               state_ == State::username || state_ == State::password;
      if (before_host &&
          (next == State::port || next == State::pathname || next == State::search ||
           next == State::hash) &&
          !result_.hostname) {
        result_.hostname = "";
      }
      const bool before_path = before_host || state_ == State::hostname || state_ == State::port;
      if (before_path && (next == State::search || next == State::hash) && !result_.pathname) {
        // URLs with a special scheme have at least "/" as their path, so an empty pattern would
        // not match them.
        result_.pathname = protocol_is_special_ ? "/" : "";
      }
      if ((before_path || state_ == State::pathname) && next == State::hash && !result_.search) {
        result_.search = "";
      }
    }
    state_ = next;
    index_ += skip;
    component_start_ = index_;
    increment_ = 0;
  }

  bool compute_protocol_matches_special_scheme() {
    // The protocol can itself be a pattern, such as "http{s}?", so it is compiled and tested
    // rather than compared as text. A failure is left in error_ for run() to return.
    auto component = compile_component(component_string(), canonicalize_protocol, {});
    if (!component) {
      error_ = std::move(component.error());
      return false;
    }
    protocol_is_special_ = protocol_component_matches_special_scheme(*component);
    return true;
  }

  std::u32string input_;
  std::vector<Token> tokens_;
  URLPatternInit result_;
  // Index of the token at which the current component begins, and the place rewind() returns to.
  std::size_t component_start_ = 0;
  std::size_t index_ = 0;
  std::size_t increment_ = 1;
  std::size_t group_depth_ = 0;
  // Signed, because a "]" without a "[" takes it below zero.
  std::ptrdiff_t ipv6_depth_ = 0;
  bool protocol_is_special_ = false;
  State state_ = State::init;
  std::string error_;
};

}  // namespace

// Limits the size before decoding and tokenizing, so an overlong text costs no work.
std::expected<URLPatternInit, std::string> parse_constructor_string(std::string_view input) {
  if (input.size() > kMaxPatternLength) return std::unexpected("pattern too long");
  std::u32string code_points = text::decoded_utf8(input);
  // The whole text mixes URL and pattern syntax, so tokens that are invalid as a pattern are
  // tolerated here. The code points are moved into the parser only after tokenizing, which reads
  // them.
  auto tokens = tokenize(code_points, TokenizePolicy::lenient);
  if (!tokens) return std::unexpected(std::move(tokens.error()));
  return ConstructorStringParser(std::move(code_points), std::move(*tokens)).run();
}

}  // namespace webshell::url::pattern
