// Compiling a capability's remote address pattern.
#include "webshell/acl.h"

namespace webshell::acl {

std::expected<url::URLPattern, std::string> compile_remote_pattern(std::string_view text) {
  auto init = url::URLPattern::parse_constructor_string(text, std::nullopt);
  if (!init)
    return std::unexpected("remote pattern \"" + std::string(text) + "\": " + init.error());
  // A pattern written as an origin ("https://host") means every page of that origin.
  if (!init->pathname || init->pathname->empty() || *init->pathname == "/") init->pathname = "*";
  if (!init->search || init->search->empty()) init->search = "*";
  if (!init->hash || init->hash->empty()) init->hash = "*";
  auto pattern = url::URLPattern::create(*init);
  if (!pattern)
    return std::unexpected("remote pattern \"" + std::string(text) + "\": " + pattern.error());
  return pattern;
}

}  // namespace webshell::acl
