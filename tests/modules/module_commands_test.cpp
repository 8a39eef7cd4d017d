// The app, event, window and webview modules' bodies against the recording platform.
#include "module_fixture.h"

namespace modules_test {
namespace {

using nlohmann::json;

using AppModule = ModuleTest;

// The expected values are those the fixture puts in its AppInfo, except the shell version, which
// comes from the kShellVersion constant.
TEST_F(AppModule, AnswersFromTheApplicationInformation) {
  EXPECT_EQ(ok("plugin:app|name"), "Orlix-writing");
  EXPECT_EQ(ok("plugin:app|version"), "1.0.0");
  EXPECT_EQ(ok("plugin:app|identifier"), "io.example.writing");
  EXPECT_EQ(ok("plugin:app|packaging_kind"), "nsis");
  EXPECT_EQ(ok("plugin:app|shell_version"), std::string(kShellVersion));
  EXPECT_EQ(ok("plugin:app|supports_multiple_windows"), true);
}

TEST_F(AppModule, ListenersReceiveApplicationEvents) {
  // Registering answers with the handler number it was given, and that same number reappears in
  // the script that delivers the event.
  EXPECT_EQ(ok("plugin:app|register_listener", R"({"event": "app-resumed", "handler": 4})"), 4);
  events.emit("app-resumed", "{}");
  ASSERT_EQ(platform.scripts.size(), 1u);
  EXPECT_NE(platform.scripts[0].second.find("__deliver(4,"), std::string::npos);
  EXPECT_EQ(ok("plugin:app|remove_listener", R"({"event": "app-resumed", "handler": 4})"), nullptr);
  events.emit("app-resumed", "{}");
  // The count stays at one: the second emit, after the listener was removed, ran no script.
  EXPECT_EQ(platform.scripts.size(), 1u);
}

using EventModule = ModuleTest;

// The recorded scripts form one growing list, so every index below depends on the calls before it.
// Two listeners and two emits give four scripts: main, side for the first emit, then main, side
// for the second.
TEST_F(EventModule, ListenEmitAndUnlistenInOrder) {
  EXPECT_EQ(ok("plugin:event|listen", R"({"event": "app://progress", "handler": 1})"), 1);
  EXPECT_EQ(ok("plugin:event|listen", R"({"event": "app://progress", "handler": 2})", "side"), 2);
  ok("plugin:event|emit", R"({"event": "app://progress", "payload": {"done": 1, "of": [2]}})");
  ok("plugin:event|emit", R"({"event": "app://progress"})");
  ASSERT_EQ(platform.scripts.size(), 4u);
  EXPECT_EQ(platform.scripts[0].first, "main");
  // The quotes are backslash-escaped because the payload travels as JSON text inside a string
  // literal of the script.
  EXPECT_NE(platform.scripts[0].second.find(R"({\"done\":1,\"of\":[2]})"), std::string::npos)
      << platform.scripts[0].second;
  EXPECT_EQ(platform.scripts[1].first, "side");
  // Index 2 is main's copy of the second emit, which had no payload; the listener receives null
  // rather than nothing.
  EXPECT_NE(platform.scripts[2].second.find(R"(,"null"))"), std::string::npos)
      << platform.scripts[2].second;

  ok("plugin:event|emit_to", R"({"target": "side", "event": "app://progress", "payload": 7})");
  ASSERT_EQ(platform.scripts.size(), 5u);
  // Main listens to the same event, yet only one script was added, so the target label limits the
  // delivery.
  EXPECT_EQ(platform.scripts[4].first, "side");

  // Sent from "side", the web view that registered handler 2. The next emit then adds a single
  // script, for main, raising the count from five to six.
  ok("plugin:event|unlisten", R"({"event": "app://progress", "handler": 2})", "side");
  ok("plugin:event|emit", R"({"event": "app://progress"})");
  ASSERT_EQ(platform.scripts.size(), 6u);
  EXPECT_EQ(platform.scripts[5].first, "main");
}

TEST_F(EventModule, RefusesEventNamesThatCouldBreakOut) {
  // The third body decodes to a name containing a double quote; it is refused as an invalid
  // argument, as are the empty name and the one with a space.
  for (const char* body : {R"({"event": "", "handler": 1})", R"({"event": "a b", "handler": 1})",
                           R"({"event": "x\");alert(1)//", "handler": 1})"})
    EXPECT_NE(error("plugin:event|listen", body).find("invalid argument `event`"),
              std::string::npos)
        << body;
  EXPECT_NE(error("plugin:event|emit_to", R"({"event": "e"})").find("`target`"), std::string::npos);
  // None of the refused calls may have run a script on the platform.
  EXPECT_TRUE(platform.scripts.empty());
}

using WindowModule = ModuleTest;

// An absent or null `label` means the calling window. A label of the wrong type is an argument
// error, while a well-formed label that matches no window is a "not found" error.
TEST_F(WindowModule, ReadsTheCallingWindowOrTheLabelledOne) {
  EXPECT_EQ(ok("plugin:window|get_all_windows"), json({"main", "side"}));
  EXPECT_EQ(ok("plugin:window|title"), "Panel");
  EXPECT_EQ(ok("plugin:window|title", "{}", "side"), "Side");
  EXPECT_EQ(ok("plugin:window|title", R"({"label": "side"})"), "Side");
  EXPECT_EQ(ok("plugin:window|title", R"({"label": null})"), "Panel");
  EXPECT_EQ(ok("plugin:window|scale_factor"), 2.0);
  // The window's scale factor is 2, yet the position comes back as the stored 10 and 20: values
  // are passed on unscaled.
  EXPECT_EQ(ok("plugin:window|inner_position"), json({{"x", 10.0}, {"y", 20.0}}));
  EXPECT_EQ(ok("plugin:window|outer_size"), json({{"width", 804.0}, {"height", 630.0}}));
  EXPECT_EQ(ok("plugin:window|is_focused"), true);
  EXPECT_EQ(ok("plugin:window|is_maximized"), false);
  EXPECT_EQ(ok("plugin:window|is_maximized", R"({"label": "side"})"), true);
  EXPECT_EQ(ok("plugin:window|theme"), "dark");
  // The fixture never sets a theme or a current monitor for "side", and such unset values are
  // answered as null, not as errors.
  EXPECT_EQ(ok("plugin:window|theme", R"({"label": "side"})"), nullptr);
  EXPECT_EQ(ok("plugin:window|current_monitor")["name"], "left");
  EXPECT_EQ(ok("plugin:window|current_monitor", R"({"label": "side"})"), nullptr);
  EXPECT_EQ(error("plugin:window|title", R"({"label": "gone"})"), "window \"gone\" not found");
  EXPECT_NE(error("plugin:window|title", R"({"label": 3})").find("invalid argument `label`"),
            std::string::npos);
}

TEST_F(WindowModule, MonitorsAndCursor) {
  const json left = ok("plugin:window|primary_monitor");
  // The work area begins 32 below the monitor's top edge, so its height is 1080 - 32 = 1048.
  EXPECT_EQ(left, json({{"name", "left"},
                        {"position", {{"x", 0.0}, {"y", 0.0}}},
                        {"size", {{"width", 1920.0}, {"height", 1080.0}}},
                        {"workArea",
                         {{"position", {{"x", 0.0}, {"y", 32.0}}},
                          {"size", {{"width", 1920.0}, {"height", 1048.0}}}}},
                        {"scaleFactor", 1.0}}));
  EXPECT_EQ(ok("plugin:window|available_monitors").size(), 2u);
  // The left monitor covers x from 0 to 1920, where the right one begins: 1919 falls on the left,
  // 1920.5 on the right, and -1 on neither, which answers null.
  EXPECT_EQ(ok("plugin:window|monitor_from_point", R"({"x": 1919, "y": 0})")["name"], "left");
  EXPECT_EQ(ok("plugin:window|monitor_from_point", R"({"x": 1920.5, "y": 10})")["name"], "right");
  EXPECT_EQ(ok("plugin:window|monitor_from_point", R"({"x": -1, "y": 0})"), nullptr);
  EXPECT_NE(error("plugin:window|monitor_from_point", R"({"x": 1})").find("`y`"),
            std::string::npos);

  // The fixture starts with no cursor. Unlike a point outside the monitors, an unknown cursor
  // position is an error, and it goes away once a point is set.
  EXPECT_EQ(error("plugin:window|cursor_position"), "the cursor position is not known");
  platform.cursor = Point{3, 4};
  EXPECT_EQ(ok("plugin:window|cursor_position"), json({{"x", 3.0}, {"y", 4.0}}));
  // The command is recognised but always fails on this platform; error() would fail the test if
  // the name were unknown.
  EXPECT_NE(error("plugin:window|activity_name").find("only available on Android"),
            std::string::npos);
}

TEST_F(WindowModule, ToggleMaximizeRespectsResizable) {
  EXPECT_EQ(ok("plugin:window|internal_toggle_maximize"), nullptr);
  EXPECT_EQ(ok("plugin:window|internal_toggle_maximize", "{}", "side"), nullptr);
  // "side" is not resizable: its call succeeds with null, but the platform is never asked to
  // toggle it. The recorder notes every request, so a single "main" proves that.
  EXPECT_EQ(platform.maximize_toggles, std::vector<std::string>{"main"});
}

using WebviewModule = ModuleTest;

TEST_F(WebviewModule, ListsReadsAndTogglesTheCallersTools) {
  EXPECT_EQ(ok("plugin:webview|get_all_webviews"),
            json::parse(R"([{"label":"main","windowLabel":"main"},
                            {"label":"side","windowLabel":"side"}])"));
  // The first read takes the web view from the caller, the second from the `label` argument while
  // the caller is main.
  EXPECT_EQ(ok("plugin:webview|webview_position", "{}", "side"), json({{"x", 5.0}, {"y", 6.0}}));
  EXPECT_EQ(ok("plugin:webview|webview_size", R"({"label": "side"})"),
            json({{"width", 7.0}, {"height", 8.0}}));
  EXPECT_EQ(error("plugin:webview|webview_size", R"({"label": "x"})"), "web view \"x\" not found");
  EXPECT_EQ(ok("plugin:webview|internal_toggle_devtools", R"({"label": "side"})"), nullptr);
  // The body asked for "side", but the tools toggled are those of the caller, main: this command
  // does not follow the `label` argument as the reads above do.
  EXPECT_EQ(platform.devtools_toggles, std::vector<std::string>{"main"});
}

}  // namespace
}  // namespace modules_test
