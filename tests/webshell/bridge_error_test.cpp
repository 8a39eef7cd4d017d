/*
 * Pins the texts made by bridge_error: the refusal word for word, the others only by the names
 * they must contain, so their wording may change.
 */
#include <gtest/gtest.h>

#include "webshell/invoke.h"

namespace webshell {
namespace {

TEST(BridgeError, RefusalHasTheExactText) {
  EXPECT_EQ(bridge_error::not_allowed("tts_speak"), "Command tts_speak not allowed by ACL");
  // The ":" and "|" of a plugin command appear in the text as they are, not escaped.
  EXPECT_EQ(bridge_error::not_allowed("plugin:window|title"),
            "Command plugin:window|title not allowed by ACL");
}

TEST(BridgeError, TextsNameWhatFailed) {
  const std::string invalid = bridge_error::invalid_argument("begin", "total", "not a number");
  for (const char* part : {"begin", "total", "not a number"})
    EXPECT_NE(invalid.find(part), std::string::npos) << invalid;
  EXPECT_NE(bridge_error::not_found("nope").find("nope"), std::string::npos);
  const std::string state = bridge_error::missing_state("chunk", "slot");
  EXPECT_NE(state.find("chunk"), std::string::npos);
  EXPECT_NE(state.find("slot"), std::string::npos);
}

}  // namespace
}  // namespace webshell
