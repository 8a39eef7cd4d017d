// URL parsing and serialisation by the WHATWG URL Standard: the basic URL parser (with a base
// URL and with a state override for the setters), the URL record and its getters and setters.
// Pure values and functions; safe from any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace webshell::url {

// Why a text is not a URL: a short English text: "missing scheme", "invalid scheme",
// "missing host", "invalid host", "invalid domain", "invalid IPv4 address",
// "invalid IPv6 address" or "invalid port".
struct ParseError {
  std::string message;
};

// The states that a setter may start the parser in.
enum class StateOverride {
  none,
  scheme_start,
  scheme,
  authority,
  host,
  hostname,
  port,
  path_start,
  path,
  query,
  fragment,
};

// A parsed URL (the URL record). A plain value: copy it freely; a const Url may be read from
// any number of threads.
class Url {
 public:
  // The getters of the URL Standard's API, serialised as the standard says.
  std::string href() const;
  std::string origin() const;    // "null" for opaque origins
  std::string protocol() const;  // with the trailing ":"
  std::string username() const;
  std::string password() const;
  std::string host() const;  // host[:port]
  std::string hostname() const;
  std::string port() const;
  std::string pathname() const;
  std::string search() const;  // "" or "?..."
  std::string hash() const;    // "" or "#..."

  // Setters with the standard's rules (a setter that does not apply leaves the URL as it is).
  void set_href(std::string_view value);  // a failed parse leaves the URL unchanged
  void set_protocol(std::string_view value);
  void set_username(std::string_view value);
  void set_password(std::string_view value);
  void set_host(std::string_view value);
  void set_hostname(std::string_view value);
  void set_port(std::string_view value);
  void set_pathname(std::string_view value);
  void set_search(std::string_view value);
  void set_hash(std::string_view value);

  // The URL record.
  const std::string& scheme() const { return scheme_; }
  bool has_host() const { return host_.has_value(); }
  bool has_opaque_path() const { return opaque_path_; }
  bool is_special() const;
  std::optional<std::uint16_t> port_number() const { return port_; }

  friend bool operator==(const Url& a, const Url& b) { return a.href() == b.href(); }

 private:
  friend struct Parser;
  std::string scheme_;
  std::string username_;
  std::string password_;
  std::optional<std::string> host_;  // serialised host
  std::optional<std::uint16_t> port_;
  bool opaque_path_ = false;
  // The serialised path: "/seg/seg" for a list of segments (each preceded by "/"), or the
  // opaque path itself when opaque_path_.
  std::string path_;
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
};

// The basic URL parser without state override. `input` is UTF-8; invalid UTF-8 sequences are
// read as U+FFFD.
std::expected<Url, ParseError> parse(std::string_view input, const Url* base = nullptr);

// The basic URL parser with a state override on an existing record, as the setters and URL
// pattern canonicalisation use it. Answers false when the parser returned failure; `url` may
// then have been changed partway only where the standard says so (e.g. the host of
// "example.com:99999" in the host state is kept although the port fails). Where the standard
// just returns (a scheme change that is not allowed, say) the answer is true and `url` is as
// it was. The input is not trimmed of C0 controls or spaces; tabs and newlines are removed.
// StateOverride::none runs the parser without override and replaces `url` on success.
bool parse_with_override(std::string_view input, Url& url, StateOverride state);

// domain to ASCII (UTS #46 with the URL Standard's options, through ICU or on Windows the
// system's IDNA, and the forbidden-domain-code-point check). `be_strict` is the standard's
// beStrict flag (it turns CheckHyphens, UseSTD3ASCIIRules and VerifyDnsLength on).
std::expected<std::string, ParseError> domain_to_ascii(std::string_view domain,
                                                       bool be_strict = false);

// The special schemes and their default ports.
bool is_special_scheme(std::string_view scheme);
std::optional<std::uint16_t> default_port(std::string_view scheme);

}  // namespace webshell::url
