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

  // Setters with the standard's rules. Each answers whether it changed the URL as asked: false
  // when the standard makes it leave the URL as it was (a URL that cannot have a port, a
  // scheme change between special and not special, an invalid host, a failed parse for
  // set_href). A false answer leaves the URL unchanged, except where the standard keeps a
  // part that did parse (the host of "example.com:99999" given to set_host).
  bool set_href(std::string_view value);
  bool set_protocol(std::string_view value);
  bool set_username(std::string_view value);
  bool set_password(std::string_view value);
  bool set_host(std::string_view value);
  bool set_hostname(std::string_view value);
  bool set_port(std::string_view value);
  bool set_pathname(std::string_view value);
  bool set_search(std::string_view value);
  bool set_hash(std::string_view value);

  // What the getters above would show, without building a string.
  bool has_credentials() const { return !username_.empty() || !password_.empty(); }
  bool has_username() const { return !username_.empty(); }
  bool has_password() const { return !password_.empty(); }
  bool has_empty_hostname() const { return host_.has_value() && host_->empty(); }
  bool has_port() const { return port_.has_value(); }
  bool has_search() const { return query_.has_value(); }  // "?" alone counts
  bool has_hash() const { return fragment_.has_value(); }  // "#" alone counts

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

// Whether `input` parses (against `base` when given), as URL.canParse answers it.
bool can_parse(std::string_view input, const Url* base = nullptr);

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

// The domain for display: "xn--" labels that are valid IDNA decoded to Unicode, every other
// label lower-cased and kept as it is (so that an invalid label is shown as it was, not lost).
// For showing a host to a person; the ASCII form stays what is compared and sent.
std::string domain_to_unicode(std::string_view domain);

// The special schemes and their default ports.
bool is_special_scheme(std::string_view scheme);
std::optional<std::uint16_t> default_port(std::string_view scheme);

}  // namespace webshell::url
