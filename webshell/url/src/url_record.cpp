// The URL record's getters and setters, the href serialiser and origins.
#include "url_detail.h"
#include "webshell/url/url.h"
#include "webshell/text.h"

namespace webshell::url {

bool Url::is_special() const { return is_special_scheme(scheme_); }

std::string Url::href() const {
  std::string out;
  out.reserve(scheme_.size() + username_.size() + password_.size() + (host_ ? host_->size() : 0) +
              path_.size() + (query_ ? query_->size() : 0) + (fragment_ ? fragment_->size() : 0) +
              16);
  out += scheme_;
  out += ':';
  if (host_) {
    out += "//";
    if (!username_.empty() || !password_.empty()) {
      out += username_;
      if (!password_.empty()) {
        out += ':';
        out += password_;
      }
      out += '@';
    }
    out += *host_;
    if (port_) {
      out += ':';
      out += std::to_string(*port_);
    }
  } else if (!opaque_path_ && path_.size() > 1 && path_[0] == '/' && path_[1] == '/') {
    out += "/.";
  }
  out += path_;
  if (query_) {
    out += '?';
    out += *query_;
  }
  if (fragment_) {
    out += '#';
    out += *fragment_;
  }
  return out;
}

std::string Url::origin() const {
  if (scheme_ == "blob") {
    auto inner = parse(pathname());
    if (inner && (inner->scheme_ == "http" || inner->scheme_ == "https")) return inner->origin();
    return "null";
  }
  if (scheme_ == "http" || scheme_ == "https" || scheme_ == "ws" || scheme_ == "wss" ||
      scheme_ == "ftp") {
    std::string out = scheme_;
    out += "://";
    out += host_.value_or("");
    if (port_) {
      out += ':';
      out += std::to_string(*port_);
    }
    return out;
  }
  return "null";
}

std::string Url::protocol() const { return scheme_ + ":"; }
std::string Url::username() const { return username_; }
std::string Url::password() const { return password_; }

std::string Url::host() const {
  if (!host_) return {};
  if (!port_) return *host_;
  return *host_ + ":" + std::to_string(*port_);
}

std::string Url::hostname() const { return host_.value_or(""); }
std::string Url::port() const { return port_ ? std::to_string(*port_) : std::string{}; }
std::string Url::pathname() const { return path_; }

std::string Url::search() const {
  if (!query_ || query_->empty()) return {};
  return "?" + *query_;
}

std::string Url::hash() const {
  if (!fragment_ || fragment_->empty()) return {};
  return "#" + *fragment_;
}

namespace {

bool cannot_have_credentials_or_port(const Url& url, const std::optional<std::string>& host) {
  return !host || host->empty() || url.scheme() == "file";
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

}  // namespace

void Url::set_href(std::string_view value) {
  auto parsed = parse(value);
  if (parsed) *this = std::move(*parsed);
}

void Url::set_protocol(std::string_view value) {
  std::string input(value);
  input += ':';
  parse_with_override(input, *this, StateOverride::scheme_start);
}

void Url::set_username(std::string_view value) {
  if (cannot_have_credentials_or_port(*this, host_)) return;
  set_userinfo_part(username_, value);
}

void Url::set_password(std::string_view value) {
  if (cannot_have_credentials_or_port(*this, host_)) return;
  set_userinfo_part(password_, value);
}

void Url::set_host(std::string_view value) {
  if (opaque_path_) return;
  parse_with_override(value, *this, StateOverride::host);
}

void Url::set_hostname(std::string_view value) {
  if (opaque_path_) return;
  parse_with_override(value, *this, StateOverride::hostname);
}

void Url::set_port(std::string_view value) {
  if (cannot_have_credentials_or_port(*this, host_)) return;
  if (value.empty()) {
    port_.reset();
    return;
  }
  parse_with_override(value, *this, StateOverride::port);
}

void Url::set_pathname(std::string_view value) {
  if (opaque_path_) return;
  path_.clear();
  parse_with_override(value, *this, StateOverride::path_start);
}

void Url::set_search(std::string_view value) {
  if (value.empty()) {
    query_.reset();
    return;
  }
  if (value.front() == '?') value.remove_prefix(1);
  query_.emplace();
  parse_with_override(value, *this, StateOverride::query);
}

void Url::set_hash(std::string_view value) {
  if (value.empty()) {
    fragment_.reset();
    return;
  }
  if (value.front() == '#') value.remove_prefix(1);
  fragment_.emplace();
  parse_with_override(value, *this, StateOverride::fragment);
}

}  // namespace webshell::url
