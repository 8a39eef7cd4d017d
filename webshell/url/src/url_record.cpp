// The URL record's getters and setters, the href serialiser and origins.
#include <charconv>
#include <cstring>

#include "url_detail.h"
#include "webshell/url/url.h"

namespace webshell::url {

bool Url::is_special() const { return is_special_scheme(scheme_); }

std::string Url::href() const {
  // Sized once and written in place: href is read far more often than a URL is changed.
  char port_text[8];
  std::size_t port_size = 0;
  if (host_ && port_) {
    port_size = static_cast<std::size_t>(
        std::to_chars(port_text, port_text + sizeof port_text, *port_).ptr - port_text);
  }
  const bool credentials = host_ && (!username_.empty() || !password_.empty());
  const bool dot_slash =
      !host_ && !opaque_path_ && path_.size() > 1 && path_[0] == '/' && path_[1] == '/';
  std::size_t size = scheme_.size() + 1 + path_.size();
  if (host_) {
    size += 2 + host_->size() + (port_ ? 1 + port_size : 0);
    if (credentials) size += username_.size() + (password_.empty() ? 0 : 1 + password_.size()) + 1;
  }
  if (dot_slash) size += 2;
  if (query_) size += 1 + query_->size();
  if (fragment_) size += 1 + fragment_->size();
  std::string out;
  out.resize_and_overwrite(size, [&](char* buffer, std::size_t) {
    char* at = buffer;
    const auto put = [&at](std::string_view part) {
      if (!part.empty()) std::memcpy(at, part.data(), part.size());
      at += part.size();
    };
    put(scheme_);
    *at++ = ':';
    if (host_) {
      *at++ = '/';
      *at++ = '/';
      if (credentials) {
        put(username_);
        if (!password_.empty()) {
          *at++ = ':';
          put(password_);
        }
        *at++ = '@';
      }
      put(*host_);
      if (port_) {
        *at++ = ':';
        put(std::string_view(port_text, port_size));
      }
    } else if (dot_slash) {
      *at++ = '/';
      *at++ = '.';
    }
    put(path_);
    if (query_) {
      *at++ = '?';
      put(*query_);
    }
    if (fragment_) {
      *at++ = '#';
      put(*fragment_);
    }
    return static_cast<std::size_t>(at - buffer);
  });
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
  if (detail::is_valid_utf8(value)) {
    detail::append_percent_encoded(out, value, detail::kUserinfoSet);
    return;
  }
  std::string repaired;
  detail::append_utf8_repaired(repaired, value);
  detail::append_percent_encoded(out, repaired, detail::kUserinfoSet);
}

}  // namespace

namespace {

bool applied(std::string_view input, Url& url, StateOverride state) {
  return detail::run_with_override(input, url, state) == detail::OverrideResult::applied;
}

}  // namespace

bool Url::set_href(std::string_view value) {
  auto parsed = parse(value);
  if (!parsed) return false;
  *this = std::move(*parsed);
  return true;
}

bool Url::set_protocol(std::string_view value) {
  std::string input(value);
  input += ':';
  return applied(input, *this, StateOverride::scheme_start);
}

bool Url::set_username(std::string_view value) {
  if (cannot_have_credentials_or_port(*this, host_)) return false;
  set_userinfo_part(username_, value);
  return true;
}

bool Url::set_password(std::string_view value) {
  if (cannot_have_credentials_or_port(*this, host_)) return false;
  set_userinfo_part(password_, value);
  return true;
}

bool Url::set_host(std::string_view value) {
  if (opaque_path_) return false;
  return applied(value, *this, StateOverride::host);
}

bool Url::set_hostname(std::string_view value) {
  if (opaque_path_) return false;
  return applied(value, *this, StateOverride::hostname);
}

bool Url::set_port(std::string_view value) {
  if (cannot_have_credentials_or_port(*this, host_)) return false;
  if (value.empty()) {
    port_.reset();
    return true;
  }
  return applied(value, *this, StateOverride::port);
}

bool Url::set_pathname(std::string_view value) {
  if (opaque_path_) return false;
  path_.clear();
  return applied(value, *this, StateOverride::path_start);
}

bool Url::set_search(std::string_view value) {
  if (value.empty()) {
    query_.reset();
    return true;
  }
  if (value.front() == '?') value.remove_prefix(1);
  query_.emplace();
  return applied(value, *this, StateOverride::query);
}

bool Url::set_hash(std::string_view value) {
  if (value.empty()) {
    fragment_.reset();
    return true;
  }
  if (value.front() == '#') value.remove_prefix(1);
  fragment_.emplace();
  return applied(value, *this, StateOverride::fragment);
}

}  // namespace webshell::url
