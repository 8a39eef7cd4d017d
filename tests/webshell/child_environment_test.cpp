// The engine variables the shell sets for itself and the environment its started programs get.
#include "webshell/child_environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace webshell {
namespace {

bool has(const std::vector<std::string>& env, const std::string& entry) {
  return std::find(env.begin(), env.end(), entry) != env.end();
}

bool has_name(const std::vector<std::string>& env, const std::string& name) {
  return std::any_of(env.begin(), env.end(),
                     [&](const std::string& e) { return e.rfind(name + "=", 0) == 0; });
}

TEST(ChildEnvironment, EngineVariablesStayInThisProcessOnly) {
  setenv("WEBSHELL_TEST_USER_VALUE", "kept", 1);
  setenv("WEBSHELL_TEST_USER_ENGINE", "user's own", 1);
  unsetenv("WEBSHELL_TEST_ENGINE");
  set_engine_variable("WEBSHELL_TEST_ENGINE", "1");
  // A variable the user set keeps the user's value, here and in started programs.
  set_engine_variable("WEBSHELL_TEST_USER_ENGINE", "engine");

  ASSERT_NE(std::getenv("WEBSHELL_TEST_ENGINE"), nullptr);
  EXPECT_STREQ(std::getenv("WEBSHELL_TEST_ENGINE"), "1");
  EXPECT_STREQ(std::getenv("WEBSHELL_TEST_USER_ENGINE"), "user's own");

  const auto env = child_environment();
  EXPECT_FALSE(has_name(env, "WEBSHELL_TEST_ENGINE"));
  EXPECT_TRUE(has(env, "WEBSHELL_TEST_USER_ENGINE=user's own"));
  EXPECT_TRUE(has(env, "WEBSHELL_TEST_USER_VALUE=kept"));
  // A name that only starts like an engine variable is somebody else's.
  setenv("WEBSHELL_TEST_ENGINE_X", "other", 1);
  EXPECT_TRUE(has(child_environment(), "WEBSHELL_TEST_ENGINE_X=other"));
  // Variables set after the engine's (the process may set its own later) reach started programs.
  setenv("WEBSHELL_TEST_LATER", "later", 1);
  EXPECT_TRUE(has(child_environment(), "WEBSHELL_TEST_LATER=later"));
}

TEST(ChildEnvironment, NamesThatCannotBeVariablesAreIgnored) {
  const auto before = child_environment();
  set_engine_variable("", "1");
  set_engine_variable("WEBSHELL_TEST=BAD", "1");
  EXPECT_EQ(std::getenv("WEBSHELL_TEST"), nullptr);
  EXPECT_EQ(child_environment(), before);
}

}  // namespace
}  // namespace webshell
