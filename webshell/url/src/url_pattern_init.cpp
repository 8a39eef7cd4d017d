// Processing of URLPatternInit dictionaries.
#include "url_pattern_init.h"

#include "url_pattern_canonicalize.h"
#include "url_pattern_parser.h"
#include "webshell/url/url.h"

namespace webshell::url::pattern {

namespace {

// Fills a set of URL component strings from a dictionary in two passes: the components it leaves
// out may first be inherited from the parsed base URL, then the ones it supplies are written over
// the result. The type decides whether inherited text is escaped as pattern text or copied, and
// whether supplied text is canonicalised or stored as given. The protocol has to be settled before
// the port and the pathname, since both read it when they are canonicalised. The first component
// that fails ends the work with its error, and no partial result is returned.
std::string base_string(std::string_view value, InitType type) {
  return type == InitType::pattern ? escape_pattern_string(value) : std::string(value);
}

// A pattern may open with an escaped or grouped slash, so "\/a" and "{/a}" count as absolute for
// InitType::pattern, while a URL needs a plain leading "/". Empty text is relative.
bool is_absolute_pathname(std::string_view input, InitType type) {
  if (input.empty()) return false;
  if (input[0] == '/') return true;
  if (type == InitType::url) return false;
  if (input.size() < 2) return false;
  return (input[0] == '\\' || input[0] == '{') && input[1] == '/';
}

}  // namespace

std::expected<URLPatternInit, std::string> process_init(const URLPatternInit& init, InitType type) {
  URLPatternInit result;
  // Must come before the base URL is read, so that inherited values replace these empty strings.
  // For a pattern, absent members stay unset, which keeps "not given" apart from "given as empty".
  if (type == InitType::url) {
    result.protocol = result.username = result.password = result.hostname = result.port =
        result.pathname = result.search = result.hash = "";
  }
  std::optional<Url> base;
  if (init.base_url) {
    auto parsed = parse(*init.base_url);
    if (!parsed) return std::unexpected("invalid base URL \"" + *init.base_url + "\"");
    base = std::move(*parsed);
    const Url& b = *base;
    // Inheritance stops at the first component the dictionary names, in the order protocol,
    // hostname, port, pathname, search, hash. With only a pathname given, the scheme, host and
    // port come from the base but its search and hash do not.
    if (!init.protocol) result.protocol = base_string(b.scheme(), type);
    if (type != InitType::pattern && !init.protocol && !init.hostname && !init.port &&
        !init.username) {
      result.username = base_string(b.username(), type);
    }
    if (type != InitType::pattern && !init.protocol && !init.hostname && !init.port &&
        !init.username && !init.password) {
      result.password = base_string(b.password(), type);
    }
    if (!init.protocol && !init.hostname) result.hostname = base_string(b.hostname(), type);
    if (!init.protocol && !init.hostname && !init.port) result.port = std::string(b.port());
    if (!init.protocol && !init.hostname && !init.port && !init.pathname) {
      result.pathname = base_string(b.pathname(), type);
    }
    if (!init.protocol && !init.hostname && !init.port && !init.pathname && !init.search) {
      const std::string_view s = b.search();
      result.search = base_string(s.empty() ? s : s.substr(1), type);
    }
    if (!init.protocol && !init.hostname && !init.port && !init.pathname && !init.search &&
        !init.hash) {
      const std::string_view h = b.hash();
      result.hash = base_string(h.empty() ? h : h.substr(1), type);
    }
  }
  const bool canonical = type == InitType::url;
  // Takes the value by copy, so the caller's c still holds its error text after a failed call.
  auto take = [&](std::optional<std::string>& slot,
                  std::expected<std::string, std::string> value) -> bool {
    if (!value) return false;
    slot = std::move(*value);
    return true;
  };
  if (init.protocol) {
    std::string v = *init.protocol;
    if (!v.empty() && v.back() == ':') v.pop_back();
    if (!canonical) {
      result.protocol = v;
    } else if (auto c = canonicalize_protocol(v); !take(result.protocol, c)) {
      return std::unexpected(c.error());
    }
  }
  if (init.username) {
    if (!canonical) {
      result.username = *init.username;
    } else if (auto c = canonicalize_username(*init.username); !take(result.username, c)) {
      return std::unexpected(c.error());
    }
  }
  if (init.password) {
    if (!canonical) {
      result.password = *init.password;
    } else if (auto c = canonicalize_password(*init.password); !take(result.password, c)) {
      return std::unexpected(c.error());
    }
  }
  if (init.hostname) {
    if (!canonical) {
      result.hostname = *init.hostname;
    } else if (auto c = canonicalize_hostname(*init.hostname); !take(result.hostname, c)) {
      return std::unexpected(c.error());
    }
  }
  // Read only here because it may be supplied, canonicalised or inherited by the steps above.
  const std::string protocol = result.protocol.value_or("");
  if (init.port) {
    if (!canonical) {
      result.port = *init.port;
    } else if (auto c = canonicalize_port(*init.port, protocol); !take(result.port, c)) {
      return std::unexpected(c.error());
    }
  }
  if (init.pathname) {
    std::string pathname = *init.pathname;
    if (base && !base->has_opaque_path() && !is_absolute_pathname(pathname, type)) {
      // Joins a relative pathname to the base's directory: base path "/a/b" and pathname "c" keep
      // "/a/" and give "/a/c". In a pattern the base part is escaped first, so its characters stay
      // literal.
      const std::string base_path = base_string(base->pathname(), type);
      const std::size_t slash = base_path.rfind('/');
      if (slash != std::string::npos) pathname = base_path.substr(0, slash + 1) + pathname;
    }
    if (!canonical) {
      result.pathname = pathname;
    } else {
      // An empty protocol is treated like a special scheme, so the text is canonicalised as a path
      // with segments.
      auto c = protocol.empty() || is_special_scheme(protocol)
                   ? canonicalize_pathname(pathname)
                   : canonicalize_opaque_pathname(pathname);
      if (!take(result.pathname, c)) return std::unexpected(c.error());
    }
  }
  if (init.search) {
    std::string v = *init.search;
    if (!v.empty() && v.front() == '?') v.erase(0, 1);
    if (!canonical) {
      result.search = v;
    } else if (auto c = canonicalize_search(v); !take(result.search, c)) {
      return std::unexpected(c.error());
    }
  }
  if (init.hash) {
    std::string v = *init.hash;
    if (!v.empty() && v.front() == '#') v.erase(0, 1);
    if (!canonical) {
      result.hash = v;
    } else if (auto c = canonicalize_hash(v); !take(result.hash, c)) {
      return std::unexpected(c.error());
    }
  }
  return result;
}

}  // namespace webshell::url::pattern
