/*
 * Runs an EventHub against a platform that records scripts instead of running them. listen stores
 * a web view, an event and an id; emit then asks the platform to run one script for each matching
 * listener, so the recorded pairs show who was reached, in what order and with what text. If
 * run_script returns false, the hub takes the web view for gone.
 */
#include "core/event_hub.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace webshell {
namespace {

// Records the scripts that the hub asks to run; web views in `gone` do not exist.
class RecordingPlatform : public webshell::Platform {
 public:
  // Pairs of web view and script, in the order in which the hub asked for them.
  std::vector<std::pair<std::string, std::string>> scripts;
  std::set<std::string> gone;

  std::vector<webshell::WindowState> windows() const override { return {}; }
  std::vector<webshell::WebviewState> webviews() const override { return {}; }
  std::vector<webshell::Monitor> monitors() const override { return {}; }
  std::optional<webshell::Monitor> primary_monitor() const override { return std::nullopt; }
  std::optional<webshell::Point> cursor_position() const override { return std::nullopt; }
  bool toggle_maximize(std::string_view) override { return false; }
  bool toggle_devtools(std::string_view) override { return false; }
  bool run_script(std::string_view webview, std::string script) override {
    if (gone.contains(std::string(webview))) return false;
    scripts.emplace_back(std::string(webview), std::move(script));
    return true;
  }
};

TEST(EventHub, DeliversToEveryListenerInEmissionOrder) {
  RecordingPlatform platform;
  EventHub hub(platform);
  hub.listen("main", "app://progress", 1);
  hub.listen("other", "app://progress", 7);
  hub.listen("main", "unrelated", 2);
  hub.listen("main", "app://progress", 1);  // a repeat is one listener

  hub.emit("app://progress", R"({"n":1})");
  hub.emit("app://progress", R"({"n":2})");
  // Two emissions for two listeners make four scripts: the repeated listen and the one for another
  // event add none. The first two scripts belong to the first emission, the last two to the
  // second.
  ASSERT_EQ(platform.scripts.size(), 4u);
  EXPECT_EQ(platform.scripts[0].first, "main");
  EXPECT_EQ(platform.scripts[1].first, "other");
  // The payload travels as a string literal that holds the JSON text, so {"n":1} arrives with its
  // quotes escaped.
  EXPECT_NE(platform.scripts[0].second.find(R"(__deliver(1,"app://progress","{\"n\":1}"))"),
            std::string::npos)
      << platform.scripts[0].second;
  EXPECT_NE(platform.scripts[1].second.find("__deliver(7,"), std::string::npos);
  EXPECT_NE(platform.scripts[2].second.find(R"(\"n\":2)"), std::string::npos);
}

TEST(EventHub, TargetUnlistenAndForget) {
  RecordingPlatform platform;
  EventHub hub(platform);
  hub.listen("main", "e", 1);
  hub.listen("side", "e", 2);
  hub.emit("e", "null", "side");
  ASSERT_EQ(platform.scripts.size(), 1u);
  EXPECT_EQ(platform.scripts[0].first, "side");

  hub.unlisten("side", "e", 2);
  // Web view and event match, but the id does not, so the listener of "main" must survive and get
  // the next event.
  hub.unlisten("main", "e", 99);  // unknown id: nothing happens
  platform.scripts.clear();
  hub.emit("e", "null");
  ASSERT_EQ(platform.scripts.size(), 1u);
  EXPECT_EQ(platform.scripts[0].first, "main");

  hub.forget_webview("main");
  platform.scripts.clear();
  hub.emit("e", "null");
  EXPECT_TRUE(platform.scripts.empty());
}

TEST(EventHub, PayloadTextNeverBecomesScript) {
  RecordingPlatform platform;
  EventHub hub(platform);
  hub.listen("main", "e", 3);
  // Meant to end the string early and add a call of its own. It also holds a byte that is not
  // UTF-8 and U+2028, a line separator.
  hub.emit("e", "\"</script>\"),alert(1),(\"\xFF\u2028");
  ASSERT_EQ(platform.scripts.size(), 1u);
  const std::string& script = platform.scripts[0].second;
  // The payload is one string literal: every quote inside it is escaped.
  const auto start = script.find("\"e\",\"") + 5;
  // The start lies just after the opening quote. Searching from the end finds the closing quote of
  // the call itself, whatever the payload contains.
  const auto end = script.rfind("\")})");
  ASSERT_LT(start, end);
  const std::string literal = script.substr(start, end - start);
  for (std::size_t i = 0; i < literal.size(); ++i) {
    if (literal[i] == '"') {
      // The payload begins with a quote, so its escaped form begins with a backslash and there is
      // a character before the first quote found.
      EXPECT_EQ(literal[i - 1], '\\') << literal;
    }
  }
}

TEST(EventHub, ListenersOfAVanishedWebviewAreDropped) {
  RecordingPlatform platform;
  EventHub hub(platform);
  hub.listen("closed", "e", 1);
  hub.listen("main", "e", 2);
  platform.gone.insert("closed");
  hub.emit("e", "1");
  // The web view exists again, so a script for it would now be recorded. That only "main" gets one
  // shows that the failed first emission removed the listener itself.
  platform.gone.clear();
  platform.scripts.clear();
  hub.emit("e", "2");
  ASSERT_EQ(platform.scripts.size(), 1u);
  EXPECT_EQ(platform.scripts[0].first, "main");
}

TEST(EventHub, EventNames) {
  for (const char* ok : {"app://progress", "a", "A-b_c:d/e9"})
    EXPECT_TRUE(EventHub::valid_event_name(ok)) << ok;
  // Letters, digits and "-", "_", ":" and "/" make up the accepted names. A dot, a space, a quote,
  // a letter outside ASCII or a newline at the end is enough to refuse one.
  for (const char* bad : {"", "a b", "a.b", "x\"y", "é", "a\n"})
    EXPECT_FALSE(EventHub::valid_event_name(bad)) << bad;
}

}  // namespace
}  // namespace webshell
