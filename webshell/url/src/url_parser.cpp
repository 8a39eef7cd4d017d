// The basic URL parser: a state machine over the UTF-8 bytes of the input. Every percent-encode
// set holds all non-ASCII bytes, so code points outside ASCII are handled byte by byte; runs of
// bytes that need no state change are copied in bulk.
#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstring>

#include "url_detail.h"
#include "webshell/url/url.h"
#include "webshell/text.h"

namespace webshell::url {

using detail::EncodeSet;
using detail::is_ascii_alpha;
using detail::is_ascii_digit;

namespace {

enum class State {
  scheme_start,
  scheme,
  no_scheme,
  special_relative_or_authority,
  path_or_authority,
  relative,
  relative_slash,
  special_authority_ignore_slashes,
  authority,
  host,
  hostname,
  port,
  file,
  file_slash,
  file_host,
  path_start,
  path,
  opaque_path,
  query,
  fragment,
};

State to_state(StateOverride s) {
  switch (s) {
    case StateOverride::scheme_start:
      return State::scheme_start;
    case StateOverride::scheme:
      return State::scheme;
    case StateOverride::authority:
      return State::authority;
    case StateOverride::host:
      return State::host;
    case StateOverride::hostname:
      return State::hostname;
    case StateOverride::port:
      return State::port;
    case StateOverride::path_start:
      return State::path_start;
    case StateOverride::path:
      return State::path;
    case StateOverride::query:
      return State::query;
    case StateOverride::fragment:
      return State::fragment;
    case StateOverride::none:
      break;
  }
  return State::scheme_start;
}

bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(s[0])) &&
         (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
  return is_windows_drive_letter(s) && s[1] == ':';
}

// "Starts with a Windows drive letter": a drive letter followed by the end, /, \, ? or #.
bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  const char c = s[2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

bool is_single_dot(std::string_view s) {
  return s == "." || (s.size() == 3 && s[0] == '%' && s[1] == '2' && (s[2] | 0x20) == 'e');
}

bool is_double_dot(std::string_view s) {
  switch (s.size()) {
    case 2:
      return s == "..";
    case 4:
      return (s[0] == '.' && s[1] == '%' && s[2] == '2' && (s[3] | 0x20) == 'e') ||
             (s[0] == '%' && s[1] == '2' && (s[2] | 0x20) == 'e' && s[3] == '.');
    case 6:
      return s[0] == '%' && s[1] == '2' && (s[2] | 0x20) == 'e' && s[3] == '%' && s[4] == '2' &&
             (s[5] | 0x20) == 'e';
    default:
      return false;
  }
}

bool is_c0_or_space(unsigned char c) { return c <= 0x20; }

bool is_file(std::string_view scheme) {
  return scheme.size() == 4 && scheme[0] == 'f' && scheme[1] == 'i' && scheme[2] == 'l' &&
         scheme[3] == 'e';
}
bool is_tab_or_newline(unsigned char c) { return c == 0x09 || c == 0x0A || c == 0x0D; }

// prepare_input for an input that holds a tab or newline or a byte above 0x7F.
[[gnu::noinline]] std::string_view prepare_unusual_input(std::string_view input, bool has_tab,
                                                         bool has_high, std::string& storage) {
  if (!has_tab && detail::is_valid_utf8(input)) return input;
  std::string stripped;
  if (has_tab) {
    stripped.reserve(input.size());
    for (const char ch : input) {
      if (!is_tab_or_newline(static_cast<unsigned char>(ch))) stripped.push_back(ch);
    }
    input = stripped;
  }
  if (has_high && !detail::is_valid_utf8(input)) {
    storage.reserve(input.size() + 8);
    text::append_repaired_utf8(storage, input);
  } else {
    storage = std::move(stripped);
  }
  return storage;
}

// The input as the state machine reads it: trimmed (without a url), tab and newline removed,
// invalid UTF-8 repaired. Only copies when something has to change. `non_ascii`, where given,
// tells whether the input held a byte above 0x7F.
std::string_view prepare_input(std::string_view input, bool trim, std::string& storage,
                               bool* non_ascii = nullptr) {
  // Most inputs start and end with neither: one look at each end tells.
  if (trim && !input.empty() && (is_c0_or_space(static_cast<unsigned char>(input.front())) ||
                                 is_c0_or_space(static_cast<unsigned char>(input.back())))) {
    while (!input.empty() && is_c0_or_space(static_cast<unsigned char>(input.front()))) {
      input.remove_prefix(1);
    }
    while (!input.empty() && is_c0_or_space(static_cast<unsigned char>(input.back()))) {
      input.remove_suffix(1);
    }
  }
  bool has_tab = false;
  bool has_high = false;
  detail::scan_input(input, has_tab, has_high);
  if (non_ascii != nullptr) *non_ascii = has_high;
  if (!has_tab && !has_high) return input;
  return prepare_unusual_input(input, has_tab, has_high, storage);
}

}  // namespace

bool is_special_scheme(std::string_view scheme) {
  switch (scheme.size()) {
    case 2:
      return scheme == "ws";
    case 3:
      return scheme == "ftp" || scheme == "wss";
    case 4:
      return scheme == "http" || scheme == "file";
    case 5:
      return scheme == "https";
    default:
      return false;
  }
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

namespace detail {

std::ptrdiff_t plain_path_end(std::string_view in, std::ptrdiff_t p, std::ptrdiff_t end) {
  const char* s = in.data();
  for (std::ptrdiff_t i = p; i < end; ++i) {
    const char c = s[i];
    if ((byte_class(static_cast<unsigned char>(c)) & kPathPlainStop) == 0) continue;
    if (c == '/') continue;
    if ((c == '.' || c == '%') && i != p && s[i - 1] != '/') continue;
    return -1;
  }
  return end;
}

}  // namespace detail

namespace detail {

// Where the state machine writes the URL record: one string a component, for the setters
// (whose state override rewrites a part in the middle) and for can_parse.
struct RecordOut {
  static constexpr bool kOverridable = true;
  Record& r;

  std::string_view scheme() const { return r.scheme_; }
  void set_scheme(std::string_view scheme) { r.scheme_.assign(scheme); }
  bool has_credentials() const { return !r.username_.empty() || !r.password_.empty(); }
  void begin_authority() {}
  void set_userinfo(std::string_view username, std::optional<std::string_view> password) {
    append_percent_encoded(r.username_, username, kUserinfoSet);
    if (password) append_percent_encoded(r.password_, *password, kUserinfoSet);
  }
  void take_authority(const RecordView& base) {
    r.username_ = base.username();
    r.password_ = base.password();
    r.host_ = base.host();
    r.port_ = base.port();
  }
  // The base's scheme, authority, path and query (what a reference without its own takes).
  void take_base(const RecordView& base) {
    set_scheme(base.scheme());
    take_authority(base);
    set_path(base.path());
    set_query(base.query());
  }
  bool has_host() const { return r.host_.has_value(); }
  std::string_view host() const { return *r.host_; }
  std::string& begin_host(std::size_t /*size*/) { return r.host_.emplace(); }
  void plan_more(std::size_t /*size*/) {}
  void reserve_rest(std::size_t /*rest*/) {}
  void end_host() {}
  void set_host(std::string_view host) { r.host_ = std::optional<std::string_view>(host); }
  void set_host(std::optional<std::string_view> host) { r.host_ = host; }
  std::optional<std::uint16_t> port() const { return r.port_; }
  void set_port(std::optional<std::uint16_t> port) { r.port_ = port; }
  void reserve_path(std::size_t path_length, std::size_t /*rest*/) {
    if (r.path_.capacity() < r.path_.size() + path_length + 1) {
      r.path_.reserve(r.path_.size() + path_length + 1);
    }
  }
  std::string_view path() const { return r.path_; }
  std::string& path_sink() { return r.path_; }
  void truncate_path(std::size_t length) { r.path_.resize(length); }
  void set_path(std::string_view path) { r.path_.assign(path); }
  void set_opaque_path() {
    r.opaque_path_ = true;
    r.path_.clear();
  }
  void start_query() { r.query_.emplace(); }
  void set_query(std::optional<std::string_view> query) { r.query_ = query; }
  void drop_query() { r.query_.reset(); }
  std::string& query_sink() { return *r.query_; }
  void start_fragment() { r.fragment_.emplace(); }
  std::string& fragment_sink() { return *r.fragment_; }
};

// Where the state machine writes a parse without state override: straight into the Url's one
// string, in href order, with the offsets of each part. The part being written is always the
// last one in the string, so a path is shortened by shortening the string.
struct UrlWriter {
  static constexpr bool kOverridable = false;
  Url& url;
  std::string& s;
  bool slashes = false;  // "//" written

  explicit UrlWriter(Url& into) : url(into), s(into.href_) {}

  // What the whole serialisation may take. The string is given that room at once, but only
  // when the next `size` bytes would not fit in it as it is: a short URL stays in the
  // string's own small buffer, and a parse that fails early allocates nothing.
  std::size_t planned = 0;
  void room_for(std::size_t size) {
    if (s.size() + size > s.capacity()) s.reserve(std::max(planned, s.size() + size));
  }
  void plan_more(std::size_t size) { planned += size; }
  // Room for the `rest` of the input, about to be written.
  void reserve_rest(std::size_t rest) { room_for(rest); }

  std::string_view scheme() const { return std::string_view(s.data(), url.scheme_end_); }
  void set_scheme(std::string_view scheme) {
    // Written in place: the string holds at most an earlier scheme, and short ones fit in its
    // small buffer.
    const std::size_t n = scheme.size();
    s.resize_and_overwrite(n + 1, [&](char* buffer, std::size_t) {
      copy_part(buffer, scheme);
      buffer[n] = ':';
      return n + 1;
    });
    url.scheme_end_ = n;
    mark_no_authority();
  }
  bool has_credentials() const { return url.has_credentials(); }
  void begin_authority() {
    if (slashes) return;
    s += "//";
    slashes = true;
    url.username_start_ = url.username_end_ = url.password_start_ = url.password_end_ =
        url.host_start_ = url.host_end_ = url.path_start_ = s.size();
  }
  void set_userinfo(std::string_view username, std::optional<std::string_view> password) {
    begin_authority();
    room_for(username.size() + (password ? password->size() : 0) + 2);
    append_percent_encoded(s, username, kUserinfoSet);
    url.username_end_ = url.password_start_ = url.password_end_ = s.size();
    if (password) {
      s += ':';
      append_percent_encoded(s, *password, kUserinfoSet);
      if (s.size() == url.username_end_ + 1) {
        s.pop_back();
      } else {
        url.password_start_ = url.username_end_ + 1;
        url.password_end_ = s.size();
      }
    }
    if (s.size() != url.username_start_) s += '@';
    url.host_start_ = s.size();
  }
  void take_authority(const RecordView& base) {
    if (!base.host()) return;
    room_for(base.username().size() + base.password().size() + base.host()->size() + 12);
    begin_authority();
    if (!base.username().empty() || !base.password().empty()) {
      s += base.username();
      url.username_end_ = url.password_start_ = url.password_end_ = s.size();
      if (!base.password().empty()) {
        s += ':';
        url.password_start_ = s.size();
        s += base.password();
        url.password_end_ = s.size();
      }
      s += '@';
      url.host_start_ = s.size();
    }
    set_host(*base.host());
    set_port(base.port());
  }
  // The base's scheme, authority, path and query (what a reference without its own takes):
  // the front of its string copied in one piece, with its offsets. A base whose path needed
  // "/." before it (no host, a path that starts with "//") is taken part by part, so that the
  // "/." is decided again for the path this URL ends with.
  void take_base(const RecordView& base) {
    const Url& from = base.url;
    if (!from.has_host_ && from.path_end_ - from.path_start_ > 1 &&
        from.href_[from.path_start_] == '/' && from.href_[from.path_start_ + 1] == '/') {
      set_scheme(base.scheme());
      take_authority(base);
      set_path(base.path());
      set_query(base.query());
      return;
    }
    const std::size_t end = from.query_end();
    if (s.capacity() < end) s.reserve(std::max(planned, end));
    s.assign(from.href_.data(), end);
    url.scheme_end_ = from.scheme_end_;
    url.username_start_ = from.username_start_;
    url.username_end_ = from.username_end_;
    url.password_start_ = from.password_start_;
    url.password_end_ = from.password_end_;
    url.host_start_ = from.host_start_;
    url.host_end_ = from.host_end_;
    url.path_start_ = from.path_start_;
    url.path_end_ = from.path_end_;
    url.query_start_ = from.query_start_;
    url.port_ = from.port_;
    url.has_host_ = from.has_host_;
    url.has_query_ = from.has_query_;
    slashes = from.has_host_;
  }
  bool has_host() const { return url.has_host_; }
  std::string_view host() const { return url.hostname(); }
  // The string to append a host of about `size` bytes to.
  std::string& begin_host(std::size_t size) {
    begin_authority();
    room_for(size);
    return s;
  }
  void end_host() {
    url.host_end_ = url.path_start_ = s.size();
    url.has_host_ = true;
  }
  void set_host(std::string_view host) {
    begin_host(host.size()) += host;
    end_host();
  }
  void set_host(std::optional<std::string_view> host) {
    if (host) set_host(*host);
  }
  std::optional<std::uint16_t> port() const { return url.port_; }
  void set_port(std::optional<std::uint16_t> port) {
    if (!port) return;
    char digits[8];
    const auto* end = std::to_chars(digits, digits + sizeof digits, *port).ptr;
    s += ':';
    s.append(digits, static_cast<std::size_t>(end - digits));
    url.port_ = port;
    url.path_start_ = s.size();
  }
  // Room for the rest of the input (a path, a query and a fragment grow only by encoding).
  void reserve_path(std::size_t /*path_length*/, std::size_t rest) { room_for(rest + 1); }
  std::string_view path() const {
    const std::size_t end = url.has_query_ || url.has_fragment_ ? url.path_end_ : s.size();
    return std::string_view(s).substr(url.path_start_, end - url.path_start_);
  }
  std::string& path_sink() { return s; }
  void truncate_path(std::size_t length) { s.resize(url.path_start_ + length); }
  void set_path(std::string_view path) {
    s.resize(url.path_start_);
    room_for(path.size());
    s += path;
  }
  void set_opaque_path() {
    url.opaque_path_ = true;
    s.resize(url.path_start_);
  }
  void start_query() {
    drop_query();
    room_for(1);
    url.path_end_ = s.size();
    s += '?';
    url.query_start_ = s.size();
    url.has_query_ = true;
  }
  void set_query(std::optional<std::string_view> query) {
    if (!query) return;
    start_query();
    room_for(query->size());
    s += *query;
  }
  void drop_query() {
    if (!url.has_query_) return;
    s.resize(url.query_start_ - 1);
    url.has_query_ = false;
  }
  std::string& query_sink() { return s; }
  void start_fragment() {
    room_for(1);
    if (!url.has_query_) url.path_end_ = url.query_start_ = s.size();
    s += '#';
    url.fragment_start_ = s.size();
    url.has_fragment_ = true;
  }
  std::string& fragment_sink() { return s; }

  // The offsets of the parts not written, once the parser is done; a path that starts with
  // "//" without a host gets "/." before it, so that it does not read as a host.
  void finish() {
    if (!url.has_fragment_) {
      if (!url.has_query_) url.path_end_ = url.query_start_ = s.size();
      url.fragment_start_ = s.size();
    }
    if (!url.has_host_ && !url.opaque_path_ && url.path_end_ - url.path_start_ > 1 &&
        s[url.path_start_] == '/' && s[url.path_start_ + 1] == '/') {
      s.insert(url.path_start_, "/.");
      url.path_start_ += 2;
      url.path_end_ += 2;
      url.query_start_ += 2;
      url.fragment_start_ += 2;
    }
  }

 private:
  void mark_no_authority() {
    url.username_start_ = url.username_end_ = url.password_start_ = url.password_end_ =
        url.host_start_ = url.host_end_ = url.path_start_ = s.size();
  }
};

}  // namespace detail

template <typename Out>
struct Parser {
  std::string_view in;
  Out& out;
  const detail::RecordView* base;
  bool has_override;
  State override_state;
  const char* error = nullptr;
  // False when a state override ended where the standard just returns (a scheme change that
  // it does not allow): the URL is as it was although the run did not fail.
  bool applied = true;

  bool special = false;
  bool file = false;  // the scheme is "file"
  // Where the path read from reserve_path's `from` ends (its first "?" or "#"), or -1.
  std::ptrdiff_t known_path_end = -1;

  static constexpr int kEof = -1;

  // Whether a state override runs (never for a parse straight into a Url).
  bool overriding() const { return Out::kOverridable && has_override; }

  int at(std::ptrdiff_t i) const {
    return i >= 0 && i < static_cast<std::ptrdiff_t>(in.size())
               ? static_cast<unsigned char>(in[static_cast<std::size_t>(i)])
               : kEof;
  }
  std::string_view remaining_after(std::ptrdiff_t p) const {
    const auto start = static_cast<std::size_t>(p + 1);
    return start <= in.size() ? in.substr(start) : std::string_view{};
  }

  void shorten_path() {
    const std::string_view path = out.path();
    if (path.empty()) return;
    const std::size_t last = path.rfind('/');
    if (file && last == 0 && is_normalized_windows_drive_letter(path.substr(1))) {
      return;
    }
    out.truncate_path(last);
  }

  // Room for the whole path at once (it grows only by percent-encoding), before the path
  // that starts at `from` is read.
  void reserve_path(std::ptrdiff_t from) {
    const std::string_view rest = in.substr(static_cast<std::size_t>(from));
    const std::size_t length =
        overriding() ? rest.size() : detail::find_first_of5(rest, '?', '#', '#', '#', '#');
    if (!overriding()) known_path_end = from + static_cast<std::ptrdiff_t>(length);
    out.reserve_path(length, rest.size());
  }

  bool fail(const char* message) {
    error = message;
    return false;
  }

  // The input from `from` up to (not including) `to`.
  std::string_view slice(std::ptrdiff_t from, std::ptrdiff_t to) const {
    return in.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
  }

  // An empty query or fragment, to be read next.
  void enter_query(State& state) {
    out.start_query();
    state = State::query;
  }
  void enter_fragment(State& state) {
    out.start_fragment();
    state = State::fragment;
  }
  // Where `c` is "?" or "#", starts the query or the fragment; false for any other byte. Ends
  // every path, so it is kept inline in the state machine (too large for GCC to inline it).
  [[gnu::always_inline]] bool enter_query_or_fragment(int c, State& state) {
    if (c == '?') {
      enter_query(state);
    } else if (c == '#') {
      enter_fragment(state);
    } else {
      return false;
    }
    return true;
  }

  // The base's userinfo, host and port, for a reference relative to it.
  void take_base_authority() { out.take_authority(*base); }

  // The common path of a special URL other than file, copied in one piece (a path that ends
  // at its first "?" or "#"), or -1 where the path needs the full reading.
  std::ptrdiff_t plain_path_end(std::ptrdiff_t p) {
    std::ptrdiff_t end = known_path_end;
    if (end < p) {
      end = p + static_cast<std::ptrdiff_t>(detail::find_first_of5(
                    in.substr(static_cast<std::size_t>(p)), '?', '#', '#', '#', '#'));
    }
    return detail::plain_path_end(in, p, end);
  }

  // `buffer` parsed as the URL's host (`classes`: the OR of its byte classes); false (with
  // `error` set) for an invalid host.
  bool take_host(std::string_view buffer, std::uint16_t classes) {
    // Without an override the common hosts are written in place: an opaque host, or a
    // special one without "%" or non-ASCII bytes (not an IPv6 address). A state override
    // must leave the host as it was on failure, so it takes the general way.
    if (!overriding() && !buffer.empty() && buffer.front() != '[') {
      if (!special) {
        if ((classes & detail::kForbiddenHost) != 0) return fail("invalid host");
        detail::append_percent_encoded(out.begin_host(buffer.size()), buffer,
                                       detail::kC0ControlSet);
        out.end_host();
        return true;
      }
      if ((classes & (detail::kPercentSign | detail::kNonAscii)) == 0) {
        const char* host_error =
            detail::parse_plain_special_host(buffer, classes, out.begin_host(buffer.size()));
        if (host_error != nullptr) return fail(host_error);
        out.end_host();
        return true;
      }
    }
    auto host = detail::parse_host(buffer, !special);
    if (!host) return fail(host.error());
    out.set_host(std::string_view(*host));
    return true;
  }

  // Runs the state machine from `state` at `start`; false on failure (`error` says why).
  bool run(State state, std::ptrdiff_t start = 0) {
    const auto n = static_cast<std::ptrdiff_t>(in.size());
    for (std::ptrdiff_t p = start;; ++p) {
      const int c = at(p);
      switch (state) {
        case State::scheme_start:
          if (c != kEof && is_ascii_alpha(static_cast<unsigned char>(c))) {
            state = State::scheme;
            --p;
          } else if (!overriding()) {
            state = State::no_scheme;
            --p;
          } else {
            return fail("invalid scheme");
          }
          break;

        case State::scheme: {
          // Lower-cased as it is read (a longer scheme than this buffer again below).
          char scheme_bytes[16];
          std::ptrdiff_t q = p;
          while (q < n) {
            const auto ch = static_cast<unsigned char>(in[static_cast<std::size_t>(q)]);
            if ((detail::byte_class(ch) & detail::kSchemeCode) == 0) break;
            if (q - p < static_cast<std::ptrdiff_t>(sizeof scheme_bytes)) {
              scheme_bytes[q - p] = detail::ascii_lower(static_cast<char>(ch));
            }
            ++q;
          }
          if (q < n && in[static_cast<std::size_t>(q)] == ':') {
            std::string scheme_long;
            const auto length = static_cast<std::size_t>(q - p);
            const char* lowered = scheme_bytes;
            if (length > sizeof scheme_bytes) {
              scheme_long.resize(length);
              for (std::size_t k = 0; k < length; ++k) {
                scheme_long[k] = detail::ascii_lower(in[static_cast<std::size_t>(p) + k]);
              }
              lowered = scheme_long.data();
            }
            const std::string_view scheme(lowered, length);
            const bool new_special = is_special_scheme(scheme);
            if (overriding()) {
              applied = false;
              if (special != new_special) return true;
              if ((out.has_credentials() || out.port()) && scheme == "file") return true;
              if (is_file(out.scheme()) && out.has_host() && out.host().empty()) return true;
              applied = true;
            }
            out.set_scheme(scheme);
            special = new_special;
            file = is_file(scheme);
            if (overriding()) {
              if (out.port() && out.port() == default_port(out.scheme())) out.set_port({});
              return true;
            }
            p = q;
            if (file) {
              state = State::file;
            } else if (special && base != nullptr && base->scheme() == out.scheme()) {
              state = State::special_relative_or_authority;
            } else if (special) {
              // The special authority slashes states in one step: skip every "/" and "\\".
              while (at(p + 1) == '/' || at(p + 1) == '\\') ++p;
              state = State::authority;
            } else if (at(p + 1) == '/') {
              state = State::path_or_authority;
              ++p;
            } else {
              out.set_opaque_path();
              state = State::opaque_path;
            }
          } else if (!overriding()) {
            state = State::no_scheme;
            p = -1;
          } else {
            return fail("invalid scheme");
          }
          break;
        }

        case State::no_scheme:
          if (base == nullptr || (base->opaque_path() && c != '#')) {
            return fail("missing scheme");
          } else if (base->opaque_path() && c == '#') {
            out.plan_more(base->size());
            out.set_scheme(base->scheme());
            special = is_special_scheme(out.scheme());
            file = is_file(out.scheme());
            out.set_opaque_path();
            out.set_path(base->path());
            out.set_query(base->query());
            enter_fragment(state);
          } else if (base->scheme() != "file") {
            state = State::relative;
            --p;
          } else {
            state = State::file;
            --p;
          }
          break;

        case State::special_relative_or_authority:
          if (c == '/' && at(p + 1) == '/') {
            state = State::special_authority_ignore_slashes;
            ++p;
          } else {
            state = State::relative;
            --p;
          }
          break;

        case State::path_or_authority:
          if (c == '/') {
            state = State::authority;
          } else {
            state = State::path;
            --p;
          }
          break;

        case State::relative:
          out.plan_more(base->size());
          // From the scheme state the scheme is the base's already.
          if (out.scheme().empty()) out.set_scheme(base->scheme());
          special = is_special_scheme(out.scheme());
          file = is_file(out.scheme());
          if (c == '/' || (special && c == '\\')) {
            state = State::relative_slash;
          } else {
            out.take_base(*base);
            if (!enter_query_or_fragment(c, state) && c != kEof) {
              out.drop_query();
              shorten_path();
              state = State::path;
              --p;
            }
          }
          break;

        case State::relative_slash:
          if (special && (c == '/' || c == '\\')) {
            state = State::special_authority_ignore_slashes;
          } else if (c == '/') {
            state = State::authority;
          } else {
            take_base_authority();
            state = State::path;
            --p;
          }
          break;

        case State::special_authority_ignore_slashes:
          if (c != '/' && c != '\\') {
            state = State::authority;
            --p;
          }
          break;

        case State::authority: {
          // Scan to the end of the authority; everything up to its last "@" is userinfo.
          out.begin_authority();
          const char backslash = special ? '\\' : '/';
          std::ptrdiff_t last_at = -1;
          std::ptrdiff_t q = p;
          while (true) {
            q += static_cast<std::ptrdiff_t>(detail::find_first_of5(
                in.substr(static_cast<std::size_t>(q)), '/', '?', '#', '@', backslash));
            if (q >= n || in[static_cast<std::size_t>(q)] != '@') break;
            last_at = q++;
          }
          const std::ptrdiff_t host_start = last_at + 1 > p ? last_at + 1 : p;
          const std::uint16_t classes = detail::byte_classes(slice(host_start, q));
          // The common case: a special URL's plain host without userinfo or port, parsed here
          // without going through the host state.
          if (last_at < 0 && special && !overriding() &&
              (classes & (detail::kColonOrBracket | detail::kPercentSign | detail::kNonAscii)) ==
                  0) {
            if (q == p) return fail("missing host");
            const char* host_error =
                detail::parse_plain_special_host(slice(p, q), classes, out.begin_host(static_cast<std::size_t>(q - p)));
            if (host_error != nullptr) return fail(host_error);
            out.end_host();
            // The path start state of a special URL, in one step.
            reserve_path(q);
            state = State::path;
            p = (at(q) == '/' || at(q) == '\\') ? q : q - 1;
            break;
          }
          if (last_at >= 0) {
            const std::string_view userinfo = slice(p, last_at);
            const std::size_t colon = userinfo.find(':');
            out.set_userinfo(userinfo.substr(0, colon),
                             colon == std::string_view::npos
                                 ? std::nullopt
                                 : std::optional<std::string_view>(userinfo.substr(colon + 1)));
            if (last_at + 1 == q) return fail("missing host");
            p = last_at;
          } else {
            --p;
          }
          state = State::host;
          break;
        }

        case State::host:
        case State::hostname: {
          if (overriding() && file) {
            --p;
            state = State::file_host;
            break;
          }
          std::ptrdiff_t q = p;
          bool inside_brackets = false;
          std::uint16_t classes = 0;  // of the host's bytes, for take_host
          while (q < n) {
            const char ch = in[static_cast<std::size_t>(q)];
            const std::uint16_t cls = detail::byte_class(static_cast<unsigned char>(ch));
            if ((cls & detail::kHostStop) != 0) {
              if (ch == ':' && !inside_brackets) break;
              if (ch == '/' || ch == '?' || ch == '#' || (special && ch == '\\')) break;
              if (ch == '[') inside_brackets = true;
              if (ch == ']') inside_brackets = false;
            }
            classes |= cls;
            ++q;
          }
          const std::string_view buffer = slice(p, q);
          const bool port_follows = q < n && in[static_cast<std::size_t>(q)] == ':';
          if (port_follows) {
            if (buffer.empty()) return fail("missing host");
            if (overriding() && override_state == State::hostname) return fail("invalid host");
          } else {
            if (special && buffer.empty()) return fail("missing host");
            if (overriding() && buffer.empty() && (out.has_credentials() || out.port())) {
              return fail("invalid host");
            }
          }
          if (!take_host(buffer, classes)) return false;
          if (port_follows) {
            state = State::port;
            p = q;
          } else {
            state = State::path_start;
            if (overriding()) return true;
            p = q - 1;
          }
          break;
        }

        case State::port: {
          std::ptrdiff_t q = p;
          std::uint32_t port = 0;
          while (q < n &&
                 is_ascii_digit(static_cast<unsigned char>(in[static_cast<std::size_t>(q)]))) {
            port = port * 10 + static_cast<std::uint32_t>(in[static_cast<std::size_t>(q)] - '0');
            if (port > 65535) return fail("invalid port");
            ++q;
          }
          const int d = at(q);
          if (d == kEof || d == '/' || d == '?' || d == '#' || (special && d == '\\') ||
              overriding()) {
            if (q != p) {
              if (default_port(out.scheme()) == port) {
                out.set_port({});
              } else {
                out.set_port(static_cast<std::uint16_t>(port));
              }
              if (overriding()) return true;
            }
            if (overriding()) return fail("invalid port");
            state = State::path_start;
            p = q - 1;
          } else {
            return fail("invalid port");
          }
          break;
        }

        case State::file:
          // The host is written once it is known: "" unless a base or the input gives one.
          if (!is_file(out.scheme())) out.set_scheme("file");
          special = true;
          file = true;
          if (c == '/' || c == '\\') {
            state = State::file_slash;
          } else if (base != nullptr && is_file(base->scheme())) {
            out.plan_more(base->size());
            out.take_base(*base);
            if (!enter_query_or_fragment(c, state) && c != kEof) {
              out.drop_query();
              if (!starts_with_windows_drive_letter(in.substr(static_cast<std::size_t>(p)))) {
                shorten_path();
              } else {
                out.truncate_path(0);
              }
              state = State::path;
              --p;
            }
          } else {
            out.set_host(std::string_view());
            state = State::path;
            --p;
          }
          break;

        case State::file_slash:
          if (c == '/' || c == '\\') {
            state = State::file_host;
          } else {
            if (base == nullptr || !is_file(base->scheme())) {
              out.set_host(std::string_view());
            } else {
              out.plan_more(base->size());
              out.set_host(base->host());
              if (!starts_with_windows_drive_letter(in.substr(static_cast<std::size_t>(p))) &&
                  !base->opaque_path()) {
                const std::string_view bp = base->path();
                const std::size_t end = bp.find('/', 1);
                const std::string_view first = bp.substr(0, end);
                if (first.size() == 3 && is_normalized_windows_drive_letter(first.substr(1))) {
                  out.path_sink() += first;
                }
              }
            }
            state = State::path;
            --p;
          }
          break;

        case State::file_host: {
          std::ptrdiff_t q = p;
          while (q < n) {
            const char ch = in[static_cast<std::size_t>(q)];
            if (ch == '/' || ch == '\\' || ch == '?' || ch == '#') break;
            ++q;
          }
          const std::string_view buffer = slice(p, q);
          if (!overriding() && is_windows_drive_letter(buffer)) {
            // The buffer becomes the first path segment: read it again in the path state.
            out.set_host(std::string_view());
            state = State::path;
            --p;
            break;
          }
          if (buffer.empty()) {
            out.set_host(std::string_view());
          } else {
            auto host = detail::parse_host(buffer, false);
            if (!host) return fail(host.error());
            out.set_host(*host == "localhost" ? std::string_view() : std::string_view(*host));
          }
          if (overriding()) return true;
          state = State::path_start;
          p = q - 1;
          break;
        }

        case State::path_start:
          reserve_path(p);
          if (special) {
            state = State::path;
            if (c != '/' && c != '\\') --p;
          } else if (!overriding() && (c == '?' || c == '#')) {
            enter_query_or_fragment(c, state);
          } else if (c != kEof) {
            state = State::path;
            if (c != '/') --p;
          } else if (overriding() && !out.has_host()) {
            out.path_sink() += '/';
          }
          break;

        case State::path: {
          out.reserve_rest(static_cast<std::size_t>(n - p) + 1);
          if (special && !overriding() && !file) {
            const std::ptrdiff_t end = plain_path_end(p);
            if (end >= 0) {
              std::string& path = out.path_sink();
              if (p > 0 && in[static_cast<std::size_t>(p) - 1] == '/') {
                path.append(in.data() + p - 1, static_cast<std::size_t>(end - p) + 1);
              } else {
                path += '/';
                path.append(in.data() + p, static_cast<std::size_t>(end - p));
              }
              p = end;
              enter_query_or_fragment(at(end), state);
              break;
            }
          }
          // One segment per round; the state stays "path" across "/" without a dispatch.
          while (true) {
            bool needs_encoding = false;
            const std::ptrdiff_t q = p + static_cast<std::ptrdiff_t>(detail::scan_path_segment(
                                             in.substr(static_cast<std::size_t>(p)), special,
                                             !overriding(), needs_encoding));
            const std::string_view buffer = slice(p, q);
            const int d = at(q);
            const bool slash = d == '/' || (special && d == '\\');
            if (is_double_dot(buffer)) {
              shorten_path();
              if (!slash) out.path_sink() += '/';
            } else if (is_single_dot(buffer)) {
              if (!slash) out.path_sink() += '/';
            } else {
              const bool first = out.path().empty();
              std::string& path = out.path_sink();
              if (first && file && is_windows_drive_letter(buffer)) {
                path += '/';
                path += buffer[0];
                path += ':';
              } else if (!needs_encoding) {
                // With the "/" before it where the input has one, in one append.
                if (p > 0 && in[static_cast<std::size_t>(p) - 1] == '/') {
                  path.append(in.data() + p - 1, buffer.size() + 1);
                } else {
                  path += '/';
                  path += buffer;
                }
              } else {
                path += '/';
                detail::append_percent_encoded(path, buffer, detail::kPathSet);
              }
            }
            if (slash) {
              p = q + 1;
              continue;
            }
            p = q;
            enter_query_or_fragment(d, state);
            break;
          }
          break;
        }

        case State::opaque_path: {
          std::ptrdiff_t q = p;
          bool encode = false;  // a byte of the C0 control percent-encode set seen
          while (q < n) {
            const char ch = in[static_cast<std::size_t>(q)];
            if (ch == '?' || ch == '#') break;
            encode |= static_cast<unsigned char>(ch - 0x20) > 0x5E;
            ++q;
          }
          // A space right before the query or fragment is encoded so that it survives.
          const std::string_view run = slice(p, q);
          out.reserve_rest(run.size() + 2);
          if (!encode && (run.empty() || run.back() != ' ' || q == n)) {
            out.path_sink() += run;
          } else if (!run.empty() && run.back() == ' ' && q < n) {
            detail::append_percent_encoded(out.path_sink(), run.substr(0, run.size() - 1),
                                           detail::kC0ControlSet);
            out.path_sink() += "%20";
          } else {
            detail::append_percent_encoded(out.path_sink(), run, detail::kC0ControlSet);
          }
          p = q;
          enter_query_or_fragment(at(q), state);
          break;
        }

        case State::query: {
          std::ptrdiff_t q = p;
          if (overriding()) {
            q = n;
          } else {
            const void* hash = std::memchr(in.data() + p, '#', static_cast<std::size_t>(n - p));
            q = hash == nullptr ? n : static_cast<const char*>(hash) - in.data();
          }
          out.reserve_rest(static_cast<std::size_t>(q - p));
          detail::append_percent_encoded(out.query_sink(), slice(p, q),
                                         special ? detail::kSpecialQuerySet : detail::kQuerySet);
          p = q;
          if (at(q) == '#') enter_fragment(state);
          break;
        }

        case State::fragment:
          out.reserve_rest(static_cast<std::size_t>(n - p));
          detail::append_percent_encoded(out.fragment_sink(), in.substr(static_cast<std::size_t>(p)),
                                         detail::kFragmentSet);
          p = n;
          break;
      }
      if (p >= n) break;
    }
    return true;
  }
};

namespace detail {

namespace {

// The length of the lower-case special scheme other than file that starts `in`, followed by
// its ":", or 0.
std::size_t common_scheme_length(std::string_view in) {
  const auto starts = [in](std::string_view scheme) {
    return in.size() > scheme.size() && in.substr(0, scheme.size()) == scheme &&
           in[scheme.size()] == ':';
  };
  switch (in.empty() ? '\0' : in[0]) {
    case 'h':
      return starts("http") ? 4 : starts("https") ? 5 : 0;
    case 'w':
      return starts("ws") ? 2 : starts("wss") ? 3 : 0;
    case 'f':
      return starts("ftp") ? 3 : 0;
    default:
      return 0;
  }
}

}  // namespace

CommonShape UrlAccess::parse_common(std::string_view in, bool has_base, Url& url,
                                    CommonPrefix& left) {
  // The scheme: "http", "https", "ws", "wss" or "ftp", already in lower case. Most other
  // inputs are told apart by their first byte.
  const std::size_t s = common_scheme_length(in);
  if (s == 0) return CommonShape::other;
  const std::string_view scheme = in.substr(0, s);
  // Against a base of the same scheme only "//" starts an authority.
  if (has_base && in.substr(s + 1, 2) != "//") return CommonShape::other;
  std::size_t p = s + 1;
  if (in.substr(p, 2) == "//") p += 2;  // the usual two at once
  while (p < in.size() && (in[p] == '/' || in[p] == '\\')) ++p;
  // From here on what does not fit is read by the state machine from the authority state,
  // where it would be after this scheme and these slashes.
  const auto authority_left = [&] {
    left.scheme = scheme;
    left.authority_from = p;
    return CommonShape::authority_left;
  };
  // The authority: a host and perhaps a port.
  const std::string_view rest = in.substr(p);
  const std::size_t authority = find_first_of5(rest, '/', '?', '#', '@', '\\');
  if (authority < rest.size() && (rest[authority] == '@' || rest[authority] == '\\')) {
    return authority_left();
  }
  std::string_view host = rest.substr(0, authority);
  std::string_view port_text;
  bool colon_seen = false;
  if (const std::size_t colon = host.find(':'); colon != std::string_view::npos) {
    port_text = host.substr(colon + 1);
    host = host.substr(0, colon);
    colon_seen = true;
  }
  const auto failed = [&left](const char* why) {
    left.error = why;
    return CommonShape::failed;
  };
  // What the state machine refuses for certain: no host, a host of ASCII with a forbidden
  // domain code point, then (after a host that is no number) a port that is not one.
  if (host.empty()) return failed("missing host");
  if (colon_seen && port_text.empty()) return authority_left();
  const std::uint16_t classes = byte_classes(host);
  if ((classes & (kColonOrBracket | kPercentSign | kNonAscii)) != 0) return authority_left();
  if ((classes & kForbiddenDomain) != 0) return failed("invalid host");
  std::optional<std::uint16_t> port;
  if (!port_text.empty()) {
    const auto bad_port = [&] {
      return ends_in_a_number(host) ? authority_left() : failed("invalid port");
    };
    std::uint32_t value = 0;
    for (const char c : port_text) {
      if (!is_ascii_digit(static_cast<unsigned char>(c))) return bad_port();
      value = value * 10 + static_cast<std::uint32_t>(c - '0');
      if (value > 65535) return bad_port();
    }
    if (default_port(scheme) != value) port = static_cast<std::uint16_t>(value);
  }
  // The path, after its first "/" (a path that is missing reads as "/").
  std::size_t path_from = p + authority;
  if (path_from < in.size() && in[path_from] == '/') ++path_from;
  const auto path_end = static_cast<std::size_t>(detail::plain_path_end(
      in, static_cast<std::ptrdiff_t>(path_from),
      static_cast<std::ptrdiff_t>(path_from +
                                  find_first_of5(in.substr(path_from), '?', '#', '#', '#', '#'))));
  // An IPv4 address (or a name that fails as one): the number parser reads the host whatever
  // its case. A path of another shape then takes the state machine from the start.
  std::string address;
  bool lower = (classes & kUpperAlpha) != 0;
  if (ends_in_a_number(host)) {
    if (path_end == static_cast<std::size_t>(-1)) return authority_left();
    auto parsed = parse_ipv4(host);
    if (!parsed) return failed(parsed.error());
    address = std::move(*parsed);
    host = address;
    lower = false;
  }
  if (path_end == static_cast<std::size_t>(-1)) {
    // A path to read segment by segment, from the path state.
    left.scheme = scheme;
    left.host = host;
    left.host_has_upper = lower;
    left.port = port;
    left.path_from = path_from;
    return CommonShape::path_left;
  }

  // scheme "://" host [":" port] "/" path, written in place; the input is at least as long
  // but for the "//" and the path's "/", which it may lack, and an IPv4 address written longer
  // than it was given ("1" is "0.0.0.1").
  char port_text_out[8];
  std::size_t port_size = 0;
  if (port) {
    port_size = static_cast<std::size_t>(
        std::to_chars(port_text_out, port_text_out + sizeof port_text_out, *port).ptr -
        port_text_out);
  }
  const std::size_t path_size = path_end - path_from;
  std::string& out = url.href_;
  out.resize_and_overwrite(in.size() + 4 + address.size(), [&](char* buffer, std::size_t) {
    char* at = buffer;
    std::memcpy(at, scheme.data(), scheme.size());
    at += scheme.size();
    *at++ = ':';
    *at++ = '/';
    *at++ = '/';
    std::memcpy(at, host.data(), host.size());
    if (lower) {
      for (std::size_t i = 0; i < host.size(); ++i) at[i] = ascii_lower(at[i]);
    }
    at += host.size();
    if (port_size != 0) {
      *at++ = ':';
      std::memcpy(at, port_text_out, port_size);
      at += port_size;
    }
    *at++ = '/';
    if (path_size != 0) std::memcpy(at, in.data() + path_from, path_size);
    at += path_size;
    return static_cast<std::size_t>(at - buffer);
  });
  url.scheme_end_ = scheme.size();
  url.username_start_ = url.username_end_ = url.password_start_ = url.password_end_ =
      url.host_start_ = scheme.size() + 3;
  url.host_end_ = url.host_start_ + host.size();
  url.path_start_ = url.host_end_ + (port_size != 0 ? 1 + port_size : 0);
  url.path_end_ = out.size();
  std::size_t at = path_end;
  url.has_query_ = at < in.size() && in[at] == '?';
  if (url.has_query_) {
    const std::size_t hash = std::min(in.find('#', at + 1), in.size());
    out += '?';
    url.query_start_ = out.size();
    append_percent_encoded(out, in.substr(at + 1, hash - at - 1), kSpecialQuerySet);
    at = hash;
  } else {
    url.query_start_ = out.size();
  }
  url.has_fragment_ = at < in.size();  // the "#"
  if (url.has_fragment_) out += '#';
  url.fragment_start_ = out.size();
  if (url.has_fragment_) append_percent_encoded(out, in.substr(at + 1), kFragmentSet);
  url.port_ = port;
  url.has_host_ = true;
  url.opaque_path_ = false;
  return CommonShape::parsed;
}

}  // namespace detail

namespace {

// Parses the prepared `input` (against `base` when given) into `record`; answers why it
// failed, or null.
const char* parse_into(std::string_view input, const Url* base, detail::Record& record) {
  detail::RecordOut out{record};
  if (base == nullptr) {
    Parser<detail::RecordOut> parser{input, out, nullptr, false, State::scheme_start};
    return parser.run(State::scheme_start) ? nullptr : parser.error;
  }
  const detail::RecordView base_view{*base};
  Parser<detail::RecordOut> parser{input, out, &base_view, false, State::scheme_start};
  return parser.run(State::scheme_start) ? nullptr : parser.error;
}

// The record that can_parse builds its URLs in, one a thread: its strings keep their storage
// from one parse to the next, so that a check allocates nothing.
detail::Record& scratch_record() {
  thread_local detail::Record record;
  record.clear();
  return record;
}

// The scratch record's storage is given back after an input or a base longer than this: what
// a parse writes there is at most three times its input (percent-encoding) and what it copies
// from its base, so at most 64 KiB stays behind.
constexpr std::size_t kScratchKeepInput = std::size_t{16} * 1024;

void release_if_large(detail::Record& record, std::size_t input_size, const Url* base) {
  if (input_size > kScratchKeepInput ||
      (base != nullptr && base->href().size() > kScratchKeepInput)) {
    record = detail::Record{};
  }
}

// Runs the state machine from `state` at `start` straight into `url`; answers why it failed,
// or null.
const char* run_into(std::string_view input, const detail::RecordView* base, bool special,
                     detail::UrlWriter& out, State state, std::ptrdiff_t start) {
  Parser<detail::UrlWriter> parser{input, out, base, false, state};
  parser.special = special;
  if (!parser.run(state, start)) return parser.error;
  out.finish();
  return nullptr;
}

}  // namespace

std::expected<Url, ParseError> parse(std::string_view input, const Url* base) {
  std::string storage;
  bool non_ascii = false;
  const std::string_view prepared = prepare_input(input, true, storage, &non_ascii);
  // One result object, returned on every path, so that it is built in place.
  std::expected<Url, ParseError> result(std::in_place);
  detail::CommonPrefix left;
  // Only "http", "https", "ws", "wss" and "ftp" may take the common shape: any other first byte
  // goes to the state machine without the call.
  const char first = prepared.empty() ? '\0' : prepared[0];
  const detail::CommonShape shape =
      first == 'h' || first == 'w' || first == 'f'
          ? detail::UrlAccess::parse_common(prepared, base != nullptr, *result, left)
          : detail::CommonShape::other;
  if (shape == detail::CommonShape::parsed) return result;
  if (shape == detail::CommonShape::failed) {
    result = std::unexpected(ParseError{left.error});
    return result;
  }
  detail::UrlWriter out(*result);
  // What a parse writes: the input, "//" and a path's "/" that it may lack, a port's ":",
  // and two more bytes for each that it may percent-encode (counted where the input is not
  // ASCII: encoded ASCII is rare enough to leave to the string's growth); what it takes from
  // a base is added where it does.
  out.planned = prepared.size() + 4 +
                (non_ascii ? 2 * detail::count_space_or_non_ascii(prepared) : 0);
  const char* error = nullptr;
  if (shape == detail::CommonShape::authority_left) {
    out.set_scheme(left.scheme);
    error = run_into(prepared, nullptr, true, out, State::authority,
                     static_cast<std::ptrdiff_t>(left.authority_from));
  } else if (shape == detail::CommonShape::path_left) {
    out.set_scheme(left.scheme);
    std::string& host = out.begin_host(left.host.size());
    const std::size_t from = host.size();
    host += left.host;
    if (left.host_has_upper) {
      for (std::size_t i = from; i < host.size(); ++i) host[i] = detail::ascii_lower(host[i]);
    }
    out.end_host();
    out.set_port(left.port);
    error = run_into(prepared, nullptr, true, out, State::path,
                     static_cast<std::ptrdiff_t>(left.path_from));
  } else if (base == nullptr) {
    error = run_into(prepared, nullptr, false, out, State::scheme_start, 0);
  } else {
    const detail::RecordView base_view{*base};
    error = run_into(prepared, &base_view, false, out, State::scheme_start, 0);
  }
  if (error != nullptr) result = std::unexpected(ParseError{error});
  return result;
}

bool can_parse(std::string_view input, const Url* base) {
  std::string storage;
  const std::string_view prepared = prepare_input(input, true, storage);
  detail::Record& record = scratch_record();
  const bool ok = parse_into(prepared, base, record) == nullptr;
  release_if_large(record, prepared.size(), base);
  return ok;
}

namespace detail {

OverrideResult run_with_override(std::string_view input, Record& url, StateOverride state) {
  if (state == StateOverride::none) {
    std::string storage;
    Record parsed;
    if (parse_into(prepare_input(input, true, storage), nullptr, parsed) != nullptr) {
      return OverrideResult::failed;
    }
    url = std::move(parsed);
    return OverrideResult::applied;
  }
  std::string storage;
  const std::string_view prepared = prepare_input(input, false, storage);
  const State start = to_state(state);
  RecordOut out{url};
  Parser<RecordOut> parser{prepared, out, nullptr, true, start};
  parser.special = url.is_special();
  parser.file = is_file(url.scheme_);
  if (!parser.run(start)) return OverrideResult::failed;
  return parser.applied ? OverrideResult::applied : OverrideResult::unchanged;
}

}  // namespace detail

bool parse_with_override(std::string_view input, Url& url, StateOverride state) {
  detail::Record record;
  detail::UrlAccess::to_record(url, record);
  const bool ok = detail::run_with_override(input, record, state) != detail::OverrideResult::failed;
  detail::UrlAccess::assign(url, record);
  return ok;
}

}  // namespace webshell::url
