#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/bridge_protocol.h"
#include "gtk/script_bundle_gtk.h"

namespace webshell::gtk {
namespace {

TEST(BridgeKey, IsRandomBase64Url) {
  const std::string key = *make_bridge_key();
  EXPECT_EQ(key.size(), 43u);  // 256 bits, unpadded base64url
  EXPECT_EQ(key.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                  "0123456789-_"),
            std::string::npos);
  // Every character carries random bits: across many keys, none stays the same. The last
  // holds 4 bits, so it can only be one of 16 characters.
  std::vector<std::string> keys;
  for (int i = 0; i < 64; ++i) keys.push_back(*make_bridge_key());
  for (std::size_t at = 0; at < key.size(); ++at) {
    std::set<char> seen;
    for (const auto& k : keys) seen.insert(k[at]);
    EXPECT_GT(seen.size(), 1u) << "position " << at;
    if (at == key.size() - 1) {
      EXPECT_LE(seen.size(), 16u);
    }
  }
  EXPECT_TRUE(bridge::same_bridge_key(key, key));
}

TEST(ScriptBundle, CarriesTheKeyAndSettings) {
  const std::string text = script_bundle_text("k3y", "webshell-ipc://localhost/", true);
  EXPECT_NE(text.find("const KEY = \"k3y\";"), std::string::npos);
  EXPECT_NE(text.find("\"webshell-ipc://localhost/\""), std::string::npos);
  EXPECT_NE(text.find("\"true\" === \"true\""), std::string::npos);
  EXPECT_EQ(text.find('@'), std::string::npos);  // every placeholder filled
}

TEST(ScriptBundle, ReadsStringValuesByTheProtocolsStatus) {
  const std::string text = script_bundle_text("k", "webshell-ipc://localhost/", false);
  EXPECT_NE(text.find("const STRING_VALUE = " + std::to_string(bridge::kStringValueStatus) + ";"),
            std::string::npos);
}

}  // namespace
}  // namespace webshell::gtk
