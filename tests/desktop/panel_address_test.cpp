/*
 * Pins how resolve_panel_address() sorts an address into three outcomes: a remote page in
 * normalised form, the packaged index.html, or an error. The choice hangs on whether the text
 * starts with lowercase "http"; only text that does is parsed, so only it can fail.
 */
#include "panel_address.h"

#include <gtest/gtest.h>

namespace orlix {
namespace {

using Kind = webshell::WindowUrl::Kind;

TEST(PanelAddress, WebAddressesLoadAsParsedOthersFallBack) {
  struct Case {
    std::string_view address;
    Kind kind;
    std::string_view loaded;
  };
  // The second case shows the normalising: the host is lowercased, the default port 443 dropped,
  // and /app/./x/../writing collapses to /app/writing, while query and fragment stay.
  const Case cases[] = {
      {"https://app.orlix.io/app/writing?standalone=1", Kind::remote,
       "https://app.orlix.io/app/writing?standalone=1"},
      {"https://Staging.ORLIX.io:443/app/./x/../writing?standalone=1#top", Kind::remote,
       "https://staging.orlix.io/app/writing?standalone=1#top"},
      {"http://127.0.0.1:8080", Kind::remote, "http://127.0.0.1:8080/"},
      {"https://x/a b", Kind::remote, "https://x/a%20b"},
      // Not a web address by the byte-wise "http" test: the packaged page.
      {"", Kind::asset, "index.html"},
      {"ht", Kind::asset, "index.html"},
      {"htt", Kind::asset, "index.html"},
      {"ftp://x", Kind::asset, "index.html"},
      {"HTTP://x", Kind::asset, "index.html"},
      {"Https://x", Kind::asset, "index.html"},
      {"file:///x", Kind::asset, "index.html"},
      {" https://x", Kind::asset, "index.html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.address));
    auto url = resolve_panel_address(c.address);
    // The streamed message is evaluated only when the assertion fails, so error() is not touched
    // on a result that holds a value.
    ASSERT_TRUE(url.has_value()) << url.error();
    EXPECT_EQ(url->kind, c.kind);
    EXPECT_EQ(url->value, c.loaded);
  }
}

TEST(PanelAddress, HttpPrefixThatDoesNotParseIsAnError) {
  // "httpx" has the prefix but no scheme separator, so it is an error, whereas the shorter "htt"
  // falls back to the packaged page.
  for (std::string_view address :
       {"http", "http:", "http://", "https://", "httpx", "http://a b/", "https://[::1/"}) {
    SCOPED_TRACE(std::string(address));
    auto url = resolve_panel_address(address);
    ASSERT_FALSE(url.has_value()) << url->value;
    EXPECT_FALSE(url.error().empty());
  }
}

}  // namespace
}  // namespace orlix
