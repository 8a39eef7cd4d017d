// The URL record's getters and setters, the href serialiser and origins.
#include <charconv>
#include <cstdint>
#include <cstring>

#include "url_detail.h"
#include "webshell/url/url.h"
#include "webshell/text.h"

namespace webshell::url {

bool Url::is_special() const { return is_special_scheme(scheme()); }

namespace detail {

// Host, port, query and fragment become absent, which differs from empty: UrlAccess::assign()
// writes a "?" for an empty query and nothing for an absent one.
void Record::clear() {
  scheme_.clear();
  username_.clear();
  password_.clear();
  host_.reset();
  port_.reset();
  opaque_path_ = false;
  path_.clear();
  query_.reset();
  fragment_.reset();
}

void UrlAccess::to_record(const Url& url, Record& out) {
  const RecordView v{url};
  out.scheme_.assign(v.scheme());
  out.username_.assign(v.username());
  out.password_.assign(v.password());
  out.host_ = v.host();
  out.port_ = v.port();
  out.opaque_path_ = v.opaque_path();
  out.path_.assign(v.path());
  out.query_ = v.query();
  // Presence is decided by the flag and not by the length, so a URL that ends in a bare "#" keeps
  // its empty fragment when it is written back.
  if (url.has_fragment_) {
    out.fragment_ = url.view(url.fragment_start_, url.href_.size());
  } else {
    out.fragment_.reset();
  }
}

void UrlAccess::assign(Url& url, const Record& r) {
  // Sized once and written in place.
  char port_text[8];
  std::size_t port_size = 0;
  const bool host = r.host_.has_value();
  if (host && r.port_) {
    port_size = static_cast<std::size_t>(
        std::to_chars(port_text, port_text + sizeof port_text, *r.port_).ptr - port_text);
  }
  // Either part is enough: a password without a username is written as ":p@". Without a host both
  // are left out.
  const bool credentials = host && (!r.username_.empty() || !r.password_.empty());
  // Without a host, a path that starts with "//" would be read back as a host. "/." is put before
  // it: scheme "a" with path "//b" gives "a:/.//b", and path_start_ is 4, so the path itself does
  // not include the two extra characters.
  const bool dot_slash =
      !host && !r.opaque_path_ && r.path_.size() > 1 && r.path_[0] == '/' && r.path_[1] == '/';
  // The sum must match what the lambda below writes, because the buffer is only this large. A part
  // added there needs its term here.
  std::size_t size = r.scheme_.size() + 1 + r.path_.size();
  if (host) {
    size += 2 + r.host_->size() + (r.port_ ? 1 + port_size : 0);
    if (credentials) {
      size += r.username_.size() + (r.password_.empty() ? 0 : 1 + r.password_.size()) + 1;
    }
  }
  if (dot_slash) size += 2;
  if (r.query_) size += 1 + r.query_->size();
  if (r.fragment_) size += 1 + r.fragment_->size();
  url.href_.resize_and_overwrite(size, [&](char* buffer, std::size_t) {
    char* at = buffer;
    const auto offset = [&] { return static_cast<std::size_t>(at - buffer); };
    const auto put = [&at](std::string_view part) {
      copy_part(at, part);
      at += part.size();
    };
    put(r.scheme_);
    url.scheme_end_ = offset();
    *at++ = ':';
    if (host) {
      *at++ = '/';
      *at++ = '/';
      url.username_start_ = url.username_end_ = offset();
      url.password_start_ = url.password_end_ = offset();
      if (credentials) {
        put(r.username_);
        // The password range is set to an empty one here and moved past the ":" only if there is a
        // password.
        url.username_end_ = url.password_start_ = url.password_end_ = offset();
        if (!r.password_.empty()) {
          *at++ = ':';
          url.password_start_ = offset();
          put(r.password_);
          url.password_end_ = offset();
        }
        *at++ = '@';
      }
      url.host_start_ = offset();
      put(*r.host_);
      url.host_end_ = offset();
      if (r.port_) {
        *at++ = ':';
        put(std::string_view(port_text, port_size));
      }
    } else {
      // All these offsets collapse to the point after the scheme's colon, so views of the missing
      // parts are empty.
      url.username_start_ = url.username_end_ = url.password_start_ = url.password_end_ =
          url.host_start_ = url.host_end_ = offset();
      if (dot_slash) {
        *at++ = '/';
        *at++ = '.';
      }
    }
    url.path_start_ = offset();
    put(r.path_);
    url.path_end_ = offset();
    // For an absent query this is the end of the path. For a present one it is moved behind the
    // "?", which search() relies on when it steps back by one. The fragment offset works the same
    // way with "#".
    url.query_start_ = offset();
    if (r.query_) {
      *at++ = '?';
      url.query_start_ = offset();
      put(*r.query_);
    }
    url.fragment_start_ = offset();
    if (r.fragment_) {
      *at++ = '#';
      url.fragment_start_ = offset();
      put(*r.fragment_);
    }
    // The returned length becomes the size of href_.
    return offset();
  });
  // A port in a record without a host was not written, so it must not be kept here either: host()
  // and port() use port_ to decide how to read the offsets.
  url.port_ = host ? r.port_ : std::nullopt;
  url.has_host_ = host;
  url.opaque_path_ = r.opaque_path_;
  url.has_query_ = r.query_.has_value();
  url.has_fragment_ = r.fragment_.has_value();
}

}  // namespace detail

std::string Url::origin() const {
  const std::string_view s = scheme();
  if (s == "blob") {
    // The path of a blob URL is parsed as a URL of its own. Since the inner scheme must be http or
    // https, the nested call ends in the branch below and goes no deeper.
    auto inner = parse(pathname());
    if (inner && (inner->scheme() == "http" || inner->scheme() == "https")) {
      return inner->origin();
    }
    return "null";
  }
  if (s == "http" || s == "https" || s == "ws" || s == "wss" || s == "ftp") {
    std::string out;
    // The 3 is for "://"; the range from host to path covers the host with its port.
    out.reserve(s.size() + 3 + (path_start_ - host_start_));
    out += s;
    out += "://";
    out += host();
    return out;
  }
  return "null";
}

std::string_view Url::host() const {
  if (!has_host_) return {};
  // The port's digits end where the path starts, so the longer view takes in ":port".
  return view(host_start_, port_ ? path_start_ : host_end_);
}

std::string_view Url::port() const {
  // Skips the colon that stands at host_end_.
  return port_ ? view(host_end_ + 1, path_start_) : std::string_view{};
}

std::string_view Url::search() const {
  // An absent query and an empty one both give an empty result here, although href_ still shows
  // the "?" of the empty one.
  if (!has_query_ || query_start_ == query_end()) return {};
  return view(query_start_ - 1, query_end());
}

std::string_view Url::hash() const {
  if (!has_fragment_ || fragment_start_ == href_.size()) return {};
  return view(fragment_start_ - 1, href_.size());
}

namespace {

bool cannot_have_credentials_or_port(const Url& url) {
  return !url.has_host() || url.has_empty_hostname() || url.scheme() == "file";
}

// Percent-encodes a username or password; invalid UTF-8 is read as U+FFFD first.
void set_userinfo_part(std::string& out, std::string_view value) {
  out.clear();
  if (text::is_valid_utf8(value)) {
    detail::append_percent_encoded(out, value, detail::kUserinfoSet);
    return;
  }
  std::string repaired;
  text::append_repaired_utf8(repaired, value);
  detail::append_percent_encoded(out, repaired, detail::kUserinfoSet);
}

// Runs `change` on the record of `url` and writes the record back (also after a failure: the
// standard keeps what a failed run already set). Answers what `change` answers.
template <typename Change>
bool edit(Url& url, Change&& change) {
  detail::Record record;
  detail::UrlAccess::to_record(url, record);
  const bool ok = change(record);
  detail::UrlAccess::assign(url, record);
  return ok;
}

bool applied(std::string_view input, detail::Record& record, StateOverride state) {
  // Any result other than `applied` counts as false, yet edit() still stores what the parser left
  // in the record.
  return detail::run_with_override(input, record, state) == detail::OverrideResult::applied;
}

// The setter that runs the parser from `state` on `input`.
bool set_by_parser(Url& url, std::string_view input, StateOverride state) {
  return edit(url, [&](detail::Record& r) { return applied(input, r, state); });
}

}  // namespace

bool Url::set_href(std::string_view value) {
  // Parsing goes into a separate object first, so a failure leaves this URL as it was, unlike the
  // setters that go through edit().
  auto parsed = parse(value);
  if (!parsed) return false;
  *this = std::move(*parsed);
  return true;
}

bool Url::set_protocol(std::string_view value) {
  std::string input(value);
  // The colon ends the scheme for the parser, so a value given without one is accepted too.
  input += ':';
  return set_by_parser(*this, input, StateOverride::scheme_start);
}

bool Url::set_username(std::string_view value) {
  // Refused before edit() runs, so the URL is not rewritten. An empty value is not refused: it
  // removes the username.
  if (cannot_have_credentials_or_port(*this)) return false;
  return edit(*this, [&](detail::Record& r) {
    set_userinfo_part(r.username_, value);
    return true;
  });
}

bool Url::set_password(std::string_view value) {
  if (cannot_have_credentials_or_port(*this)) return false;
  return edit(*this, [&](detail::Record& r) {
    set_userinfo_part(r.password_, value);
    return true;
  });
}

bool Url::set_host(std::string_view value) {
  // A URL with an opaque path has no host to replace.
  if (opaque_path_) return false;
  return set_by_parser(*this, value, StateOverride::host);
}

bool Url::set_hostname(std::string_view value) {
  if (opaque_path_) return false;
  return set_by_parser(*this, value, StateOverride::hostname);
}

bool Url::set_port(std::string_view value) {
  if (cannot_have_credentials_or_port(*this)) return false;
  return edit(*this, [&](detail::Record& r) {
    // An empty value means no port and bypasses the parser. Otherwise the old port stays in the
    // record while the parser runs.
    if (!value.empty()) return applied(value, r, StateOverride::port);
    r.port_.reset();
    return true;
  });
}

bool Url::set_pathname(std::string_view value) {
  if (opaque_path_) return false;
  return edit(*this, [&](detail::Record& r) {
    // The old path goes first so that the parsed one replaces it. If the parser then fails, the
    // old path does not come back, because edit() writes the record in either case.
    r.path_.clear();
    return applied(value, r, StateOverride::path_start);
  });
}

namespace {

// The search and hash setters: empty removes the part, else the parser reads `value` (without
// its leading `mark`) into an empty part from `state`.
bool set_query_or_fragment(Url& url, std::string_view value, char mark,
                           detail::OptionalText detail::Record::*part, StateOverride state) {
  return edit(url, [&](detail::Record& r) {
    if (value.empty()) {
      (r.*part).reset();
      return true;
    }
    if (value.front() == mark) value.remove_prefix(1);
    (r.*part).emplace();
    return applied(value, r, state);
  });
}

}  // namespace

bool Url::set_search(std::string_view value) {
  return set_query_or_fragment(*this, value, '?', &detail::Record::query_, StateOverride::query);
}

bool Url::set_hash(std::string_view value) {
  return set_query_or_fragment(*this, value, '#', &detail::Record::fragment_,
                               StateOverride::fragment);
}

}  // namespace webshell::url
