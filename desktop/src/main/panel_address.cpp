#include "panel_address.h"

#include "webshell/url/url.h"

namespace orlix {

std::expected<webshell::WindowUrl, std::string> resolve_panel_address(std::string_view address) {
  // Byte-wise and case-sensitive on purpose: "HTTP://x" is not a panel address.
  if (!address.starts_with("http")) return webshell::WindowUrl::asset(std::string(kFallbackPage));
  auto url = webshell::url::parse(address);
  if (!url) return std::unexpected(url.error().message);
  return webshell::WindowUrl::remote(url->href());
}

}  // namespace orlix
