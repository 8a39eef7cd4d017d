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

namespace detail {
struct UrlAccess;
struct UrlWriter;
}

// A parsed URL (the URL record), kept as its serialisation (the href) in one string with the
// offsets of its components, so that every getter but origin() is a view into that string.
// A plain value: copy it freely; a const Url may be read from any number of threads. A view
// that a getter answers lives as long as the Url and until the Url is next changed.
class Url {
 public:
  // The getters of the URL Standard's API, serialised as the standard says.
  const std::string& href() const { return href_; }
  std::string origin() const;          // "null" for opaque origins
  std::string_view protocol() const {  // with the ":" ("" for a default-made Url)
    return view(0, href_.empty() ? 0 : scheme_end_ + 1);
  }
  std::string_view username() const { return view(username_start_, username_end_); }
  std::string_view password() const { return view(password_start_, password_end_); }
  std::string_view host() const;  // host[:port]
  std::string_view hostname() const { return view(host_start_, host_end_); }
  std::string_view port() const;
  std::string_view pathname() const { return view(path_start_, path_end_); }
  std::string_view search() const;  // "" or "?..."
  std::string_view hash() const;    // "" or "#..."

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

  // What the getters above would show, without looking at the text.
  bool has_credentials() const { return has_username() || has_password(); }
  bool has_username() const { return username_end_ != username_start_; }
  bool has_password() const { return password_end_ != password_start_; }
  bool has_empty_hostname() const { return has_host_ && host_start_ == host_end_; }
  bool has_port() const { return port_.has_value(); }
  bool has_search() const { return has_query_; }   // "?" alone counts
  bool has_hash() const { return has_fragment_; }  // "#" alone counts

  // The URL record.
  std::string_view scheme() const { return view(0, scheme_end_); }
  bool has_host() const { return has_host_; }
  bool has_opaque_path() const { return opaque_path_; }
  bool is_special() const;
  std::optional<std::uint16_t> port_number() const { return port_; }

  friend bool operator==(const Url& a, const Url& b) { return a.href_ == b.href_; }

 private:
  friend struct detail::UrlAccess;
  friend struct detail::UrlWriter;
  // The range [from, to) of href_; empty where it does not lie in href_ (only in a moved-from
  // Url, whose string is gone but whose offsets are not).
  std::string_view view(std::size_t from, std::size_t to) const {
    if (to > href_.size() || from > to) return {};
    return std::string_view(href_.data() + from, to - from);
  }
  std::size_t query_end() const { return has_fragment_ ? fragment_start_ - 1 : href_.size(); }

  // scheme ":" ["//" [username [":" password] "@"] host [":" port]] ["/."] path ["?" query]
  // ["#" fragment]. Each part is the range [start, end) of href_; a missing part is empty.
  std::string href_;
  std::size_t scheme_end_ = 0;  // the ":"
  std::size_t username_start_ = 0;
  std::size_t username_end_ = 0;
  std::size_t password_start_ = 0;
  std::size_t password_end_ = 0;
  std::size_t host_start_ = 0;
  std::size_t host_end_ = 0;
  std::size_t path_start_ = 0;
  std::size_t path_end_ = 0;        // the "?", the "#" or the end
  std::size_t query_start_ = 0;     // after the "?"
  std::size_t fragment_start_ = 0;  // after the "#"
  std::optional<std::uint16_t> port_;
  bool has_host_ = false;
  bool opaque_path_ = false;
  bool has_query_ = false;
  bool has_fragment_ = false;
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
