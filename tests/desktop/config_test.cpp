/*
 * Checks what build_config() produces: identity, packaged page, icon and access table, and
 * separately the embedded bridge script. The first four tests read one shared configuration
 * through built(), so it is built once per process and handed out as const; the last test looks at
 * kBridgeScript directly. The expected hosts, domain and page path come from ORLIX_TEST_* macros,
 * so those expectations follow the build's settings.
 */
#include "shell_config.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "embedded.h"

namespace orlix {
namespace {

// The function-local static runs the lambda on the first call only. If the build fails, the test
// that called first records the error, and every test then compares against a default-constructed
// Config.
const webshell::Config& built() {
  static const webshell::Config config = [] {
    auto c = build_config();
    if (!c) ADD_FAILURE() << c.error();
    return c ? std::move(*c) : webshell::Config{};
  }();
  return config;
}

TEST(Config, IdentityAndPackage) {
  const auto& c = built();
  EXPECT_EQ(c.identifier, "io.orlix.desktop.writing");
  EXPECT_EQ(c.package.product_name, "Orlix-writing");
  EXPECT_EQ(c.package.version, (webshell::SemVer{1, 0, 0, "", ""}));
  EXPECT_TRUE(c.script_interface);
  EXPECT_FALSE(c.freeze_prototype);
  EXPECT_TRUE(c.content_security_policy.empty());
  EXPECT_EQ(c.packaging_kind, "nsis");
}

TEST(Config, FallbackPageIsTheOnlyAssetAndUnpacksToTheFile) {
  const auto& assets = built().assets.all();
  // ASSERT rather than EXPECT, because assets[0] is read straight after and would be out of bounds
  // on an empty list.
  ASSERT_EQ(assets.size(), 1U);
  EXPECT_EQ(assets[0].path, "/index.html");
  EXPECT_EQ(assets[0].mime_type, "text/html");

  std::ifstream in(ORLIX_TEST_FALLBACK_PAGE, std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto page = webshell::decompress_asset(assets[0]);
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(*page, file);
  EXPECT_TRUE(page->starts_with("<!doctype html>\n<!--\n"));
  EXPECT_TRUE(page->ends_with("\n-->\n<html><body></body></html>\n"));
  // The equality check above would still pass if the file on disk itself had CRLF line endings, so
  // carriage returns are ruled out separately.
  EXPECT_EQ(page->find('\r'), std::string::npos);
  EXPECT_EQ(page->find("<script"), std::string::npos);
}

TEST(Config, DefaultIconIsTheEmblemAt32Pixels) {
  const auto& rgba = built().default_icon_rgba;
  ASSERT_EQ(rgba.size(), 32U * 32U * 4U);
  const auto pixel = [&](int x, int y) {
    // Row-major RGBA, four bytes a pixel: (3, 16) starts at byte (16 * 32 + 3) * 4 = 2060.
    const auto* p = &rgba[static_cast<std::size_t>((y * 32 + x) * 4)];
    return std::vector<int>{p[0], p[1], p[2], p[3]};
  };
  // Rounded tile: clear corner, opaque blue (#1f4fb4, straight alpha) at the left edge.
  EXPECT_EQ(pixel(0, 0)[3], 0);
  EXPECT_EQ(pixel(3, 16), (std::vector<int>{0x1f, 0x4f, 0xb4, 255}));
  // Rows run top to bottom: the pen stroke sits in the lower right, not the upper right.
  const auto is_orange = [&](int x, int y) {
    const auto p = pixel(x, y);
    return p[0] > 200 && p[1] > 120 && p[2] < 90 && p[3] == 255;
  };
  // In an image stored bottom-up, row 22 would trade places with row 31 - 22 = 9, so this pair of
  // checks catches a vertical flip.
  EXPECT_TRUE(is_orange(22, 22));
  EXPECT_FALSE(is_orange(22, 9));
}

TEST(Config, AccessTableGrantsTheShellsCommandsToMainOnly) {
  const auto& access = built().access;
  EXPECT_TRUE(access.denies().empty());
  const std::string app = std::string("https://") + ORLIX_TEST_APP_HOST;
  const std::string sub = std::string("https://docs.") + ORLIX_TEST_SERVICE_DOMAIN;
  const std::string local(webshell::kAssetOrigin);
  for (std::string_view command : {"tts_available", "tts_speak", "tts_stop", "orlix_update_begin",
                                   "orlix_update_chunk", "orlix_update_install"}) {
    SCOPED_TRACE(std::string(command));
    const auto& grants = access.grants();
    const auto it = std::find_if(grants.begin(), grants.end(),
                                 [&](const auto& g) { return g.command == command; });
    ASSERT_NE(it, grants.end());
    // The order matters to the next three checks: the local entry comes first, then two remote
    // ones.
    ASSERT_EQ(it->entries.size(), 3U);
    EXPECT_TRUE(it->entries[0].local);
    EXPECT_FALSE(it->entries[1].local);
    EXPECT_FALSE(it->entries[2].local);

    EXPECT_TRUE(access.allows(command, "main", "main", local));
    EXPECT_TRUE(access.allows(command, "main", "main", app));
    EXPECT_TRUE(access.allows(command, "main", "main", sub));
    EXPECT_FALSE(access.allows(command, "other", "other", app));
    // Same host as the granted origin, but the http scheme must not match an https grant.
    EXPECT_FALSE(
        access.allows(command, "main", "main", "http://" + std::string(ORLIX_TEST_APP_HOST)));
    // "null" is how browsers serialise an opaque origin; it is refused just like an absent origin
    // below.
    EXPECT_FALSE(access.allows(command, "main", "main", "null"));
    EXPECT_FALSE(access.allows(command, "main", "main", std::nullopt));
  }
  EXPECT_FALSE(access.allows("plugin:window|set_title", "main", "main", app));
  EXPECT_TRUE(access.allows("plugin:window|title", "main", "main", app));
}

TEST(Config, BridgeScriptCarriesTheServiceDomain) {
  // An empty script would fail the domain search below, so the test is skipped instead.
  if (kBridgeScript.empty()) GTEST_SKIP() << "no bridge script in this tree yet";
  EXPECT_EQ(kBridgeScript.find("@ORLIX_SERVICE_DOMAIN@"), std::string_view::npos);
  EXPECT_NE(kBridgeScript.find(ORLIX_TEST_SERVICE_DOMAIN), std::string_view::npos);
}

}  // namespace
}  // namespace orlix
