// Fuzzes the URL parser. The input is "<url>\n<base>" (the base is optional). Checks that a
// parsed URL's serialisation parses to the same serialisation, with and without a base, and
// runs every getter and setter for crashes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "webshell/url/url.h"

namespace {

using webshell::url::parse;
using webshell::url::Url;

void check_round_trip(const Url& url, std::string_view what) {
  const std::string href = url.href();
  const auto again = parse(href);
  if (!again || again->href() != href) {
    std::fprintf(stderr, "%.*s: \"%s\" does not parse back to itself (%s)\n",
                 static_cast<int>(what.size()), what.data(), href.c_str(),
                 again ? again->href().c_str() : again.error().message.c_str());
    std::abort();
  }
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
  copy = url;
  copy.set_username(value);
  copy.set_password(value);
  copy = url;
  copy.set_host(value);
  copy = url;
  copy.set_hostname(value);
  copy = url;
  copy.set_port(value);
  copy = url;
  copy.set_pathname(value);
  copy = url;
  copy.set_search(value);
  copy = url;
  copy.set_hash(value);
  copy = url;
  copy.set_href(value);
  (void)copy.href();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::size_t newline = text.find('\n');
  const std::string_view input = text.substr(0, newline);
  const std::string_view base_text =
      newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);

  const auto url = parse(input);
  if (url) {
    check_round_trip(*url, "parse");
    exercise(*url, base_text);
  }
  if (newline != std::string_view::npos) {
    const auto base = parse(base_text);
    if (base) {
      check_round_trip(*base, "base");
      const auto relative = parse(input, &*base);
      if (relative) {
        check_round_trip(*relative, "parse with base");
        exercise(*relative, input);
      }
    }
  }
  (void)webshell::url::domain_to_ascii(input, size % 2 == 0);
  return 0;
}
