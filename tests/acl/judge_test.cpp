// Page calls judged against the real grant table: who may call, from where, under which name.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "real_tables.h"
#include "webshell/assets.h"

namespace {

// Asks one shared table, built from the real data, whether a page may call a command. The table is
// built once before the first test and freed after the last, and the tests only read it. One test
// walks through chosen calls, one applies the same origins to each granted command, and one asks
// the wider question of whether a document is granted anything at all.
struct Call {
  const char* what;
  std::string command;
  std::string window;
  // Three different cases: nullopt is a caller without an origin, "" an origin that is empty, and
  // "null" the text of an opaque origin.
  std::optional<std::string> origin;
  bool allowed;
};

class Judge : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto built = acl_test::build_real_table();
    // Returns before the dereference below if the build failed, leaving table_ null.
    ASSERT_TRUE(built) << built.error();
    table_ = new webshell::acl::AccessTable(std::move(*built));
  }
  static void TearDownTestSuite() {
    delete table_;
    table_ = nullptr;
  }
  // Passes the one label as both the second and the third argument of the table's check, so these
  // tests do not cover a web view named differently from its window.
  static bool allows(const std::string& command, const std::string& window,
                     const std::optional<std::string>& origin) {
    // The view borrows the characters of origin, which outlives the call. An absent origin stays
    // absent instead of turning into an empty string.
    std::optional<std::string_view> view;
    if (origin) view = *origin;
    return table_->allows(command, window, window, view);
  }
  static webshell::acl::AccessTable* table_;
};

webshell::acl::AccessTable* Judge::table_ = nullptr;

const std::string kLocal(webshell::kAssetOrigin);

TEST_F(Judge, CallsByOriginWindowAndName) {
  const Call calls[] = {
      {"panel on the app host", "tts_speak", "main", "https://app.orlix.io", true},
      {"another https subdomain", "tts_speak", "main", "https://docs.orlix.io", true},
      {"deeper subdomain", "plugin:event|listen", "main", "https://a.b.orlix.io", true},
      {"packaged page", "orlix_update_begin", "main", kLocal, true},
      {"window title", "plugin:window|title", "main", "https://app.orlix.io", true},
      {"event listen", "plugin:event|listen", "main", "https://app.orlix.io", true},
      {"plain http on the app host", "tts_speak", "main", "http://app.orlix.io", false},
      {"bare service domain", "tts_speak", "main", "https://orlix.io", false},
      {"look-alike with a dash", "tts_speak", "main", "https://evil-orlix.io", false},
      {"service domain under another", "tts_speak", "main", "https://orlix.io.evil.test", false},
      {"app host under another", "tts_speak", "main", "https://app.orlix.io.evil.test", false},
      {"opaque origin", "tts_speak", "main", "null", false},
      {"no origin", "tts_speak", "main", std::nullopt, false},
      {"empty origin", "tts_speak", "main", "", false},
      {"another window", "tts_speak", "settings", "https://app.orlix.io", false},
      {"window label that only starts like main", "tts_speak", "main2", kLocal, false},
      {"local origin from another window", "tts_speak", "other", kLocal, false},
      {"asset scheme on another host", "tts_speak", "main", "webshell://evil", false},
      {"name in capitals", "TTS_SPEAK", "main", "https://app.orlix.io", false},
      {"name with a trailing space", "tts_speak ", "main", "https://app.orlix.io", false},
      {"name with a leading space", " tts_speak", "main", "https://app.orlix.io", false},
      {"unknown command", "tts_shout", "main", "https://app.orlix.io", false},
      {"set the window title", "plugin:window|set_title", "main", "https://app.orlix.io", false},
      {"close the window", "plugin:window|close", "main", "https://app.orlix.io", false},
      {"create a window", "plugin:window|create", "main", kLocal, false},
      {"taskbar progress", "plugin:window|set_progress_bar", "main", "https://app.orlix.io", false},
      {"set the app theme", "plugin:app|set_app_theme", "main", "https://app.orlix.io", false},
      {"module command in capitals", "plugin:Window|title", "main", "https://app.orlix.io", false},
  };
  for (const auto& call : calls)
    EXPECT_EQ(allows(call.command, call.window, call.origin), call.allowed) << call.what;
}

// Every granted command is open to the three granted callers and closed to every other.
TEST_F(Judge, EveryGrantedCommandFollowsTheOriginRule) {
  // The last origin matches only the wildcard entry, so it shows that each command has that entry
  // too.
  const std::optional<std::string> granted[] = {kLocal, "https://app.orlix.io",
                                                "https://writing.orlix.io"};
  const std::optional<std::string> refused[] = {"http://app.orlix.io",
                                                "https://orlix.io",
                                                "https://evil-orlix.io",
                                                "https://orlix.io.evil.test",
                                                "https://app.orlix.io.evil.test",
                                                "null",
                                                std::nullopt,
                                                "http://localhost:1420",
                                                "webshell://localhost.evil"};
  // Keeps the loop from passing on an empty or shortened table. Each command then takes 13 calls:
  // 3 granted, 9 refused and 1 from another window, 1274 in all.
  ASSERT_EQ(table_->grants().size(), 98u);
  for (const auto& grants : table_->grants()) {
    for (const auto& origin : granted)
      EXPECT_TRUE(allows(grants.command, "main", origin)) << grants.command << " " << *origin;
    // This list contains nullopt, hence value_or in the message where the granted loop can
    // dereference.
    for (const auto& origin : refused)
      EXPECT_FALSE(allows(grants.command, "main", origin))
          << grants.command << " " << origin.value_or("<none>");
    EXPECT_FALSE(allows(grants.command, "other", "https://app.orlix.io")) << grants.command;
  }
}

// A document trusted with any command is trusted beyond calls too (a download without a
// click); one that the table refuses everything is not.
TEST_F(Judge, TrustedDocumentsAreTheOnesGrantedAnyCommand) {
  // The "settings" row has an origin that is trusted in "main", so trust depends on the window as
  // well as on the origin.
  const struct {
    const char* window;
    std::optional<std::string> origin;
    bool trusted;
  } cases[] = {
      {"main", "https://app.orlix.io", true},
      {"main", kLocal, true},
      {"main", "https://evil-orlix.io", false},
      {"main", "http://app.orlix.io", false},
      {"main", "null", false},
      {"main", std::nullopt, false},
      {"settings", "https://app.orlix.io", false},
  };
  for (const auto& c : cases) {
    std::optional<std::string_view> origin;
    if (c.origin) origin = *c.origin;
    // No command is named here: the answer covers the table as a whole, for the same label given
    // as window and web view.
    EXPECT_EQ(table_->grants_any_command(c.window, c.window, origin), c.trusted)
        << c.window << " " << c.origin.value_or("(none)");
  }
}

}  // namespace
