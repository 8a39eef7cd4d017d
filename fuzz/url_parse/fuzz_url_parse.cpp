// Fuzzes the URL parser. The input is "<url>\n<base>" (the base is optional). Checks that a
// parsed URL's serialisation parses to the same serialisation, with and without a base, and
// runs every getter and setter for crashes. After a setter, the getters must show what a fresh
// parse of the new serialisation shows (the components are kept as offsets into it). An input
// with a lower-case scheme must parse as it does with that scheme in upper case. A parse writes
// straight into the URL's string; the parser's other output, the record that the setters use,
// must give the same URL, component by component (and the same answer with a base).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <string>
#include <string_view>

#include "webshell/url/url.h"

namespace {

using webshell::url::parse;
using webshell::url::Url;

void check_round_trip(const Url& url, std::string_view what) {
  const std::string& href = url.href();
  const auto again = parse(href);
  if (!again || again->href() != href) {
    std::fprintf(stderr, "%.*s: \"%s\" does not parse back to itself (%s)\n",
                 static_cast<int>(what.size()), what.data(), href.c_str(),
                 again ? again->href().c_str() : again.error().message.c_str());
    std::abort();
  }
}

// Where `url`'s serialisation parses to itself, every component must read the same.
void check_components(const Url& url, std::string_view what) {
  const auto again = parse(url.href());
  if (!again || again->href() != url.href()) return;
  const bool same = url.protocol() == again->protocol() && url.username() == again->username() &&
                    url.password() == again->password() && url.host() == again->host() &&
                    url.hostname() == again->hostname() && url.port() == again->port() &&
                    url.pathname() == again->pathname() && url.search() == again->search() &&
                    url.hash() == again->hash() && url.has_search() == again->has_search() &&
                    url.has_hash() == again->has_hash() && url.has_host() == again->has_host();
  if (!same) {
    std::fprintf(stderr, "%.*s: the components of \"%s\" differ from a fresh parse\n",
                 static_cast<int>(what.size()), what.data(), url.href().c_str());
    std::abort();
  }
}

bool same_components(const Url& a, const Url& b) {
  return a.href() == b.href() && a.protocol() == b.protocol() && a.username() == b.username() &&
         a.password() == b.password() && a.host() == b.host() && a.hostname() == b.hostname() &&
         a.port() == b.port() && a.pathname() == b.pathname() && a.search() == b.search() &&
         a.hash() == b.hash() && a.has_search() == b.has_search() &&
         a.has_hash() == b.has_hash() && a.has_host() == b.has_host() &&
         a.has_opaque_path() == b.has_opaque_path() && a.port_number() == b.port_number();
}

// parse() against the record that a run without state override builds (serialised on its own),
// and can_parse (which reads into such a record) against parse() with a base.
void check_record_side(std::string_view input, const Url* base,
                       const std::expected<Url, webshell::url::ParseError>& parsed) {
  if (base != nullptr) {
    if (webshell::url::can_parse(input, base) != parsed.has_value()) {
      std::fprintf(stderr, "\"%.*s\": can_parse and parse disagree with a base\n",
                   static_cast<int>(input.size()), input.data());
      std::abort();
    }
    return;
  }
  Url record_side;
  const bool ok =
      webshell::url::parse_with_override(input, record_side, webshell::url::StateOverride::none);
  if (ok != parsed.has_value() || (ok && !same_components(*parsed, record_side))) {
    std::fprintf(stderr, "\"%.*s\" parses apart from the record (%s, %s)\n",
                 static_cast<int>(input.size()), input.data(),
                 parsed ? parsed->href().c_str() : parsed.error().message.c_str(),
                 ok ? record_side.href().c_str() : "failure");
    std::abort();
  }
}

// An input that starts with a lower-case scheme may take the parser's shortcuts; the same input
// with the scheme in upper case takes the state machine from its start. Both must agree, on why
// they fail too.
void check_shortcuts(std::string_view input, const Url* base) {
  std::size_t letters = 0;
  while (letters < input.size() && input[letters] >= 'a' && input[letters] <= 'z') ++letters;
  if (letters == 0 || letters >= input.size() || input[letters] != ':') return;
  std::string upper(input);
  for (std::size_t i = 0; i < letters; ++i) upper[i] = static_cast<char>(upper[i] - 'a' + 'A');
  const auto fast = parse(input, base);
  const auto full = parse(upper, base);
  if (fast.has_value() != full.has_value() || (fast && full && (*fast != *full)) ||
      (!fast && !full && fast.error().message != full.error().message)) {
    std::fprintf(stderr, "\"%.*s\" parses apart from its upper-case spelling (%s, %s)\n",
                 static_cast<int>(input.size()), input.data(),
                 fast ? fast->href().c_str() : fast.error().message.c_str(),
                 full ? full->href().c_str() : full.error().message.c_str());
    std::abort();
  }
  if (fast) check_components(*fast, "parse, lower-case scheme");
}

void exercise(const Url& url, std::string_view value) {
  (void)url.origin();
  (void)url.protocol();
  (void)url.username();
  (void)url.password();
  (void)url.host();
  (void)url.hostname();
  (void)url.port();
  (void)url.pathname();
  (void)url.search();
  (void)url.hash();
  Url copy = url;
  copy.set_protocol(value);
  check_components(copy, "set_protocol");
  copy = url;
  copy.set_username(value);
  check_components(copy, "set_username");
  copy.set_password(value);
  check_components(copy, "set_password");
  copy = url;
  copy.set_host(value);
  check_components(copy, "set_host");
  copy = url;
  copy.set_hostname(value);
  check_components(copy, "set_hostname");
  copy = url;
  copy.set_port(value);
  check_components(copy, "set_port");
  copy = url;
  copy.set_pathname(value);
  check_components(copy, "set_pathname");
  copy = url;
  copy.set_search(value);
  check_components(copy, "set_search");
  copy = url;
  copy.set_hash(value);
  check_components(copy, "set_hash");
  copy = url;
  copy.set_href(value);
  check_components(copy, "set_href");
  (void)copy.href();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::size_t newline = text.find('\n');
  const std::string_view input = text.substr(0, newline);
  const std::string_view base_text =
      newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);

  check_shortcuts(input, nullptr);
  const auto url = parse(input);
  check_record_side(input, nullptr, url);
  if (url) {
    check_round_trip(*url, "parse");
    check_components(*url, "parse");
    exercise(*url, base_text);
  }
  if (newline != std::string_view::npos) {
    const auto base = parse(base_text);
    if (base) {
      check_round_trip(*base, "base");
      check_shortcuts(input, &*base);
      const auto relative = parse(input, &*base);
      check_record_side(input, &*base, relative);
      if (relative) {
        check_round_trip(*relative, "parse with base");
        check_components(*relative, "parse with base");
        exercise(*relative, input);
      }
    }
  }
  (void)webshell::url::domain_to_ascii(input, size % 2 == 0);
  return 0;
}
