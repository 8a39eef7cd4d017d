// Feeds arbitrary bytes to the URL pattern constructor and, when it compiles, to test() and
// exec(). The first byte picks the form: bit 0 ignoreCase, bit 1 dictionary form, bit 2 a base
// URL. The rest splits at '\n' into the pattern (or the eight dictionary members), the base URL
// and the URL to test.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "webshell/url/url_pattern.h"

using webshell::url::URLPattern;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t flags = data[0];
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (fields.size() < 10) {
    const std::size_t nl = rest.find('\n', start);
    if (nl == std::string_view::npos) {
      fields.push_back(rest.substr(start));
      break;
    }
    fields.push_back(rest.substr(start, nl - start));
    start = nl + 1;
  }
  auto field = [&](std::size_t i) -> std::string_view {
    return i < fields.size() ? fields[i] : std::string_view();
  };
  webshell::url::URLPatternOptions options;
  options.ignore_case = (flags & 1) != 0;
  const bool with_base = (flags & 4) != 0;

  std::expected<URLPattern, std::string> pattern = std::unexpected("");
  std::string_view url;
  if (flags & 2) {
    webshell::url::URLPatternInit init;
    std::optional<std::string>* members[] = {&init.protocol, &init.username, &init.password,
                                             &init.hostname, &init.port,     &init.pathname,
                                             &init.search,   &init.hash};
    for (std::size_t i = 0; i < 8; ++i) {
      if (!field(i).empty()) *members[i] = std::string(field(i));
    }
    if (with_base) init.base_url = std::string(field(8));
    url = field(9);
    pattern = URLPattern::create(init, options);
  } else {
    std::optional<std::string_view> base;
    if (with_base) base = field(1);
    url = field(2);
    pattern = URLPattern::create(field(0), base, options);
    (void)URLPattern::parse_constructor_string(field(0), base);
  }
  if (!pattern) return 0;
  (void)pattern->test(url);
  webshell::url::URLPatternInput input;
  input.url = std::string(url);
  (void)pattern->exec(input);
  webshell::url::URLPatternInput dictionary;
  dictionary.init.pathname = std::string(url);
  dictionary.init.hostname = std::string(field(1));
  (void)pattern->test(dictionary);
  (void)pattern->has_regexp_groups();
  return 0;
}
