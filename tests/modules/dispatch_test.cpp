// Routing of "plugin:" commands, and agreement between the modules and their permission tables.
#include <algorithm>
#include <map>
#include <set>

#include "module_fixture.h"
#include "webshell/permissions.h"

namespace modules_test {
namespace {

// Ties the permission tables to the dispatcher in both directions: a command listed on one side
// but not on the other fails the test. Adding a command therefore means updating its module, its
// allow and deny permissions, and possibly the size of a default set below.
TEST(BuiltinTables, EveryCommandHasBothPermissionsAndTheDefaultSetsHaveTheirSizes) {
  auto tables = webshell::permissions::parse_builtin_tables();
  ASSERT_TRUE(tables) << tables.error();
  ASSERT_EQ(tables->size(), 10u);

  std::set<std::string> in_tables;
  std::map<std::string, std::size_t> default_sizes;
  for (const auto& table : *tables) {
    std::set<std::string> allowed, denied;
    std::set<std::string> identifiers;
    for (const auto& permission : table.permissions) {
      identifiers.insert(permission.identifier);
      allowed.insert(permission.allow.begin(), permission.allow.end());
      denied.insert(permission.deny.begin(), permission.deny.end());
    }
    // A command that can be allowed must also be deniable, and the reverse.
    EXPECT_EQ(allowed, denied) << table.module;
    for (const auto& command : allowed) {
      in_tables.insert(command);
      // "plugin:window|is_maximized" has "core:window:allow-is-maximized" and "...:deny-...".
      std::string stem = command.substr(command.find('|') + 1);
      std::replace(stem.begin(), stem.end(), '_', '-');
      const std::string prefix = "core:" + table.module + ":";
      EXPECT_TRUE(identifiers.contains(prefix + "allow-" + stem)) << command;
      EXPECT_TRUE(identifiers.contains(prefix + "deny-" + stem)) << command;
    }
    for (const auto& set : table.sets)
      if (set.identifier == "core:" + table.module + ":default")
        default_sizes[table.module] = set.permissions.size();
  }
  // Nine entries for ten tables: the remaining table is "core", whose set is named "core:default"
  // and so never matches the "core:<module>:default" pattern above.
  const std::map<std::string, std::size_t> expected{{"app", 8},   {"event", 4},   {"image", 5},
                                                    {"menu", 22}, {"path", 8},    {"resources", 1},
                                                    {"tray", 12}, {"webview", 4}, {"window", 28}};
  // operator[] adds a zero for a module that has no default set, so a missing set shows up as a
  // size mismatch under the module's name.
  for (const auto& [module, size] : expected) EXPECT_EQ(default_sizes[module], size) << module;

  const auto dispatched = builtin_commands();
  // Turning the list into a set hides repeats, so the comparison of sizes that follows is what
  // detects a command listed twice.
  EXPECT_EQ(std::set<std::string>(dispatched.begin(), dispatched.end()), in_tables);
  EXPECT_EQ(dispatched.size(), in_tables.size()) << "a module lists a command twice";
}

TEST(BuiltinTables, CoreDefaultGathersTheNineModuleDefaults) {
  auto tables = webshell::permissions::parse_builtin_tables();
  ASSERT_TRUE(tables) << tables.error();
  const auto core = std::find_if(tables->begin(), tables->end(),
                                 [](const auto& t) { return t.module == "core"; });
  // The assertion must come before core is dereferenced, since find_if returns end() when there is
  // no such table.
  ASSERT_NE(core, tables->end());
  ASSERT_EQ(core->sets.size(), 1u);
  EXPECT_EQ(core->sets[0].identifier, "core:default");
  // This compares vectors, so the order of the nine names matters as well as their presence.
  EXPECT_EQ(core->sets[0].permissions,
            (std::vector<std::string>{
                "core:path:default", "core:event:default", "core:window:default",
                "core:webview:default", "core:app:default", "core:image:default",
                "core:resources:default", "core:menu:default", "core:tray:default"}));
}

using Dispatch = ModuleTest;

// call() gives an empty optional only when no module claims the name; a known command that fails
// still gives a value, holding an error. The list shows that matching is exact: another letter
// case, a trailing space or a missing prefix is enough to miss.
TEST_F(Dispatch, UnknownNamesAreNotModuleCommands) {
  for (const char* name : {"tts_speak", "plugin:window|nope", "plugin:nope|title", "window|title",
                           "plugin:window|", "plugin:window", "plugin:|title",
                           "plugin:window|title ", "plugin:window|TITLE", "Plugin:window|title",
                           // commands that no permission grants and this shell does not build
                           "plugin:window|set_title", "plugin:webview|print", "plugin:app|hide"})
    EXPECT_FALSE(call(name).has_value()) << name;
}

// error() also fails the test on an unknown name, so these commands must be recognised by the
// dispatcher and then answer with a failure.
TEST_F(Dispatch, CommandsOfAMissingBackendPartAnswerThatTheyAreNotSupportedYet) {
  for (const char* name : {"plugin:image|new", "plugin:menu|popup", "plugin:tray|set_tooltip"})
    EXPECT_EQ(error(name), std::string(name) + ": not supported on this platform yet");
}

TEST_F(Dispatch, ArgumentErrorsNameTheCommandAndTheKey) {
  // The invocation is put together by hand because call() always parses JSON text, while this case
  // needs a raw byte body that has no keys to look up.
  auto args = webshell::Args::from_bytes({1, 2, 3});
  const webshell::Invocation raw{"plugin:event|listen", args, handle, "main", "main"};
  auto result = dispatch_builtin(raw, context);
  // Two layers are checked: the outer optional says the command was recognised, the inner result
  // that it failed.
  ASSERT_TRUE(result && !*result);
  EXPECT_NE(result->error().find("`event`"), std::string::npos) << result->error();
  EXPECT_NE(result->error().find("plugin:event|listen"), std::string::npos) << result->error();

  // The handler is valid here, so the error has to name `event` and the type it expected.
  EXPECT_EQ(error("plugin:event|listen", R"({"event": 5, "handler": 1})"),
            webshell::bridge_error::invalid_argument("plugin:event|listen", "event",
                                                     "expected a string"));
  EXPECT_EQ(error("plugin:event|listen", R"({"event": "e"})"),
            webshell::bridge_error::invalid_argument("plugin:event|listen", "handler",
                                                     "missing required key"));
  // An explicit null is reported exactly like an absent key.
  EXPECT_EQ(error("plugin:event|listen", R"({"event": "e", "handler": null})"),
            webshell::bridge_error::invalid_argument("plugin:event|listen", "handler",
                                                     "missing required key"));
  // "1.0" and "1e3" are whole in value but are refused for how they are written. The last number
  // is 2^53 + 1, the first integer a double cannot represent exactly.
  for (const char* handler : {"1.5", "1.0", "-1", "1e3", "\"1\"", "9007199254740993"})
    EXPECT_NE(
        error("plugin:event|listen", std::string(R"({"event": "e", "handler": )") + handler + "}")
            .find("expected a whole number"),
        std::string::npos)
        << handler;
}

}  // namespace
}  // namespace modules_test
