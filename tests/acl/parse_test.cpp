// Reading tables and capabilities, and building access tables from small hand-made ones:
// qualification, set expansion, deny entries, web view globs, and the errors that stop the
// configuration.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "webshell/acl.h"

namespace {

using webshell::acl::AccessTable;
using webshell::acl::Capability;
using webshell::acl::PermissionTable;

PermissionTable table(std::string_view json) {
  auto parsed = webshell::acl::parse_permission_table(json);
  EXPECT_TRUE(parsed) << parsed.error();
  return parsed ? std::move(*parsed) : PermissionTable{};
}

Capability capability(std::string_view json) {
  auto parsed = webshell::acl::parse_capability(json);
  EXPECT_TRUE(parsed) << parsed.error();
  return parsed ? std::move(*parsed) : Capability{};
}

constexpr std::string_view kWindowTable = R"({
  "module": "window",
  "sets": [{"identifier": "default", "permissions": ["allow-title", "read-all"]},
           {"identifier": "read-all", "permissions": ["allow-title", "allow-inner-size"]}],
  "permissions": [
    {"identifier": "allow-title", "allow": ["title"]},
    {"identifier": "allow-inner-size", "allow": ["inner_size"]},
    {"identifier": "deny-title", "deny": ["title"]}
  ]
})";

TEST(PermissionTable, QualifiesModuleNames) {
  const auto window = table(kWindowTable);
  EXPECT_EQ(window.module, "window");
  ASSERT_EQ(window.permissions.size(), 3u);
  EXPECT_EQ(window.permissions[0].identifier, "core:window:allow-title");
  EXPECT_EQ(window.permissions[0].allow, std::vector<std::string>{"plugin:window|title"});
  EXPECT_EQ(window.permissions[2].deny, std::vector<std::string>{"plugin:window|title"});
  ASSERT_EQ(window.sets.size(), 2u);
  EXPECT_EQ(window.sets[0].identifier, "core:window:default");
  EXPECT_EQ(window.sets[0].permissions,
            (std::vector<std::string>{"core:window:allow-title", "core:window:read-all"}));

  const auto core = table(R"({"module": "core", "sets": [
      {"identifier": "default", "permissions": ["core:window:default"]}]})");
  ASSERT_EQ(core.sets.size(), 1u);
  EXPECT_EQ(core.sets[0].identifier, "core:default");
  EXPECT_EQ(core.sets[0].permissions, std::vector<std::string>{"core:window:default"});

  const auto own = table(R"({"permissions": [{"identifier": "allow-tts-speak",
                                                "allow": ["tts_speak"]}]})");
  EXPECT_EQ(own.module, "");
  ASSERT_EQ(own.permissions.size(), 1u);
  EXPECT_EQ(own.permissions[0].identifier, "allow-tts-speak");
  EXPECT_EQ(own.permissions[0].allow, std::vector<std::string>{"tts_speak"});
}

TEST(PermissionTable, RejectsMalformedTablesWithAClearText) {
  struct Case {
    const char* json;
    const char* says;
  };
  const Case cases[] = {
      {R"({"permissions": [)", "not valid JSON"},
      {R"([])", "expected a JSON object"},
      {R"({"modul": "window"})", "`modul` is not a known key"},
      {R"({"module": "window", "module": "app"})", "`module` appears twice"},
      {R"({"module": "Window"})", "not a module name"},
      {R"({"permissions": [{"allow": ["x"]}]})", "needs an `identifier`"},
      {R"({"permissions": [{"identifier": "Allow-X", "allow": ["x"]}]})", "needs an `identifier`"},
      {R"({"permissions": [{"identifier": "allow-x", "allow": "x"}]})", "array of strings"},
      {R"({"permissions": [{"identifier": "allow-x", "allow": ["Tts_Speak"]}]})",
       "not a command name"},
      {R"({"permissions": [{"identifier": "allow-x", "allow": ["tts speak"]}]})",
       "not a command name"},
      {R"({"permissions": [{"identifier": "a", "allow": ["x"]}, {"identifier": "a"}]})",
       "\"a\" is defined twice"},
      {R"({"sets": [{"identifier": "s", "permissions": ["::"]}]})", "not a permission identifier"},
  };
  for (const auto& c : cases) {
    auto parsed = webshell::acl::parse_permission_table(c.json);
    ASSERT_FALSE(parsed) << c.json;
    EXPECT_NE(parsed.error().find(c.says), std::string::npos) << c.json << " -> " << parsed.error();
  }
}

TEST(Capability, ReadsEveryFieldAndRejectsUnknownKeys) {
  const auto cap = capability(R"({"identifier": "main", "description": "d",
      "windows": ["main"], "webviews": ["panel-*"], "local": true,
      "remote": ["https://a.test", "https://*.a.test"], "permissions": ["core:default"]})");
  EXPECT_EQ(cap.identifier, "main");
  EXPECT_EQ(cap.windows, std::vector<std::string>{"main"});
  EXPECT_EQ(cap.webviews, std::vector<std::string>{"panel-*"});
  EXPECT_TRUE(cap.local);
  EXPECT_EQ(cap.remote, (std::vector<std::string>{"https://a.test", "https://*.a.test"}));

  auto unknown = webshell::acl::parse_capability(R"({"identifier": "m", "origins": []})");
  ASSERT_FALSE(unknown);
  EXPECT_NE(unknown.error().find("`origins` is not a known key"), std::string::npos);
  auto local = webshell::acl::parse_capability(R"({"identifier": "m", "local": "yes"})");
  ASSERT_FALSE(local);
  EXPECT_NE(local.error().find("true or false"), std::string::npos);
}

TEST(RemotePattern, AnOriginPatternMatchesEveryPageOfIt) {
  auto pattern = webshell::acl::compile_remote_pattern("https://app.example.test");
  ASSERT_TRUE(pattern) << pattern.error();
  EXPECT_EQ(pattern->pathname(), "*");
  EXPECT_EQ(pattern->search(), "*");
  EXPECT_EQ(pattern->hash(), "*");
  EXPECT_TRUE(pattern->test("https://app.example.test"));
  EXPECT_TRUE(pattern->test("https://app.example.test/a/b?c=d#e"));
  EXPECT_FALSE(pattern->test("http://app.example.test/"));

  auto slash = webshell::acl::compile_remote_pattern("https://*.example.test/");
  ASSERT_TRUE(slash) << slash.error();
  EXPECT_EQ(slash->pathname(), "*");
  EXPECT_TRUE(slash->test("https://x.example.test/deep/page"));
  EXPECT_FALSE(slash->test("https://example.test/"));

  auto path = webshell::acl::compile_remote_pattern("https://example.test/app/*");
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(path->pathname(), "/app/*");
  EXPECT_FALSE(path->test("https://example.test/other"));
}

const std::string_view kOwnTable = R"({"permissions": [
  {"identifier": "allow-tts-speak", "allow": ["tts_speak"]},
  {"identifier": "allow-tts-stop", "allow": ["tts_stop"]},
  {"identifier": "deny-tts-speak", "deny": ["tts_speak"]}
]})";

std::expected<AccessTable, std::string> build(std::string_view capability_json) {
  const std::vector<PermissionTable> tables{table(kWindowTable), table(kOwnTable)};
  auto cap = webshell::acl::parse_capability(capability_json);
  if (!cap) return std::unexpected(cap.error());
  const std::vector<Capability> caps{std::move(*cap)};
  return AccessTable::build(tables, caps);
}

TEST(AccessTable, ExpandsSetsOnceAndKeepsContextOrder) {
  auto built = build(R"({"identifier": "c", "windows": ["main"], "local": true,
      "remote": ["https://a.test", "https://*.a.test"],
      "permissions": ["core:window:default", "core:window:allow-title", "allow-tts-stop"]})");
  ASSERT_TRUE(built) << built.error();
  ASSERT_EQ(built->grants().size(), 3u);
  EXPECT_EQ(built->grants()[0].command, "plugin:window|inner_size");
  EXPECT_EQ(built->grants()[1].command, "plugin:window|title");
  EXPECT_EQ(built->grants()[2].command, "tts_stop");
  // "title" is reached three times (directly, through the default set and through read-all)
  // and still has one entry per context.
  const auto& title = built->grants()[1].entries;
  ASSERT_EQ(title.size(), 3u);
  EXPECT_TRUE(title[0].local);
  EXPECT_EQ(title[1].remote_text, "https://a.test");
  EXPECT_EQ(title[2].remote_text, "https://*.a.test");
  EXPECT_TRUE(built->denies().empty());
}

TEST(AccessTable, DenyTableRefusesWhatAGrantAllows) {
  auto built = build(R"({"identifier": "c", "windows": ["main"], "local": true,
      "permissions": ["allow-tts-speak", "allow-tts-stop", "deny-tts-speak"]})");
  ASSERT_TRUE(built) << built.error();
  ASSERT_EQ(built->denies().size(), 1u);
  EXPECT_EQ(built->denies()[0].command, "tts_speak");
  const std::string_view local = "webshell://localhost";
  EXPECT_FALSE(built->allows("tts_speak", "main", "main", local));
  EXPECT_TRUE(built->allows("tts_stop", "main", "main", local));
}

TEST(AccessTable, WebviewGlobsMatchTheWebviewLabel) {
  auto built = build(R"({"identifier": "c", "webviews": ["panel-*"],
      "remote": ["https://a.test"], "permissions": ["allow-tts-stop"]})");
  ASSERT_TRUE(built) << built.error();
  EXPECT_TRUE(built->allows("tts_stop", "any", "panel-1", "https://a.test"));
  EXPECT_FALSE(built->allows("tts_stop", "panel-1", "side", "https://a.test"));
  EXPECT_FALSE(built->allows("tts_stop", "any", "panel-1", "webshell://localhost"));
}

TEST(AccessTable, BuildFailsWithAClearText) {
  struct Case {
    const char* capability;
    const char* says;
  };
  const Case cases[] = {
      {R"({"identifier": "c", "windows": ["main"], "permissions": ["allow-tts-shout"]})",
       "unknown permission or set \"allow-tts-shout\""},
      {R"({"identifier": "c", "windows": ["main"], "remote": ["https://a.test/(("],
           "permissions": ["allow-tts-stop"]})",
       "remote pattern \"https://a.test/((\""},
      {R"({"identifier": "c", "windows": ["[main"], "permissions": ["allow-tts-stop"]})",
       "window pattern \"[main\""},
  };
  for (const auto& c : cases) {
    auto built = build(c.capability);
    ASSERT_FALSE(built) << c.capability;
    EXPECT_NE(built.error().find(c.says), std::string::npos) << built.error();
  }

  // A set that contains itself, and an identifier defined by two tables.
  const std::vector<PermissionTable> cyclic{table(R"({"module": "m", "sets": [
      {"identifier": "a", "permissions": ["b"]}, {"identifier": "b", "permissions": ["a"]}]})")};
  const std::vector<Capability> caps{capability(R"({"identifier": "c",
      "permissions": ["core:m:a"]})")};
  auto loop = AccessTable::build(cyclic, caps);
  ASSERT_FALSE(loop);
  EXPECT_NE(loop.error().find("contains itself"), std::string::npos) << loop.error();

  const std::vector<PermissionTable> twice{table(kOwnTable), table(kOwnTable)};
  auto duplicate = AccessTable::build(twice, caps);
  ASSERT_FALSE(duplicate);
  EXPECT_NE(duplicate.error().find("defined twice"), std::string::npos) << duplicate.error();
}

}  // namespace
