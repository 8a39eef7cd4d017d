// Tray icons: creation, ids, changes handed to the backend, clicks and removal.
#include "modules/tray_module.h"
#include "native_fixture.h"

namespace modules_test {
namespace {

using Trays = NativeModuleTest;

// Follows one icon through its life: created with most fields set, changed by one command at a
// time, looked up and removed from the wrong web view, then from its own.
TEST_F(Trays, IconsAreMadeChangedFoundAndRemoved) {
  // The image command answers with the bare handle, whereas the menu command answers with an
  // object whose rid is the handle; hence image but menu["rid"] below.
  const auto image = ok("plugin:image|new", R"({"width": 2, "height": 2})");
  const auto menu = ok("plugin:menu|new", R"({"kind": "Menu"})");
  const auto made = ok("plugin:tray|new", nlohmann::json{{"id", "main-tray"},
                                                         {"icon", image},
                                                         {"menu", menu["rid"]},
                                                         {"tooltip", "Tip"},
                                                         {"showMenuOnLeftClick", false}}
                                              .dump());
  EXPECT_EQ(made["id"], "main-tray");
  auto* icon = platform.trays.last;
  ASSERT_NE(icon, nullptr);
  // A reference into a vector that later updates append to. It may dangle after the next change,
  // so it is read before the loop and not afterwards.
  const TrayState& first = icon->states.front();
  EXPECT_EQ(first.icon->width, 2u);
  ASSERT_TRUE(first.menu);
  EXPECT_EQ(first.tooltip, "Tip");
  EXPECT_FALSE(first.title);
  EXPECT_FALSE(first.menu_on_left_click);

  // The handle as JSON text, to be spliced into the bodies below: a handle of 3 gives {"rid": 3,
  // "title": "Writer"}.
  const std::string rid = made["rid"].dump();
  struct Change {
    const char* command;
    std::string args;
  };
  // A null value clears a field that was set at creation, which the checks on tooltip, menu and
  // icon rely on.
  const Change changes[] = {
      {"plugin:tray|set_title", R"("title": "Writer")"},
      {"plugin:tray|set_tooltip", R"("tooltip": null)"},
      {"plugin:tray|set_visible", R"("visible": false)"},
      {"plugin:tray|set_show_menu_on_left_click", R"("onLeft": true)"},
      {"plugin:tray|set_icon_as_template", R"("asTemplate": true)"},
      {"plugin:tray|set_temp_dir_path", R"("path": "/tmp")"},
      {"plugin:tray|set_menu", R"("menu": null)"},
      {"plugin:tray|set_icon", R"("icon": null)"},
  };
  for (const auto& c : changes)
    EXPECT_EQ(ok(c.command, "{\"rid\": " + rid + ", " + c.args + "}"), nullptr) << c.command;
  const TrayState& last = icon->states.back();
  // One state from creation plus one for each of the eight commands makes 9, so even
  // set_temp_dir_path, which has no field checked here, must reach the backend.
  EXPECT_EQ(icon->states.size(), 1u + std::size(changes));
  // Eight separate commands are checked on one state: an update carries the complete state, not
  // just the field that changed.
  EXPECT_EQ(last.title, "Writer");
  EXPECT_FALSE(last.tooltip);
  EXPECT_FALSE(last.visible);
  EXPECT_TRUE(last.menu_on_left_click);
  EXPECT_TRUE(last.icon_as_template);
  EXPECT_FALSE(last.menu);
  EXPECT_FALSE(last.icon);

  EXPECT_EQ(ok("plugin:tray|get_by_id", R"({"id": "main-tray"})"), made["rid"]);
  // From another web view the icon is not found, which is null and not an error. Its id is still
  // taken there, as the next check shows.
  EXPECT_EQ(ok("plugin:tray|get_by_id", R"({"id": "main-tray"})", "side"), nullptr);
  EXPECT_NE(error("plugin:tray|new", R"({"id": "main-tray"})", "side").find("exists"),
            std::string::npos);
  // False means nothing was removed; the flag below confirms that the icon survived the attempt.
  EXPECT_EQ(ok("plugin:tray|remove_by_id", R"({"id": "main-tray"})", "side"), false);
  EXPECT_FALSE(platform.trays.last_gone);
  EXPECT_EQ(ok("plugin:tray|remove_by_id", R"({"id": "main-tray"})"), true);
  // From here on icon dangles, and the handle in rid no longer names an open resource.
  EXPECT_TRUE(platform.trays.last_gone);
  EXPECT_NE(error("plugin:tray|set_title", "{\"rid\": " + rid + ", \"title\": \"x\"}")
                .find("is not open"),
            std::string::npos);
}

// A failed creation must give back whatever it reserved. The table size shows that no resource
// stays, and reusing the same id shows that the id was released.
TEST_F(Trays, WithoutATrayHostNothingIsLeftBehind) {
  platform.trays.host = false;
  const auto before = resources.size();
  EXPECT_NE(error("plugin:tray|new", R"({"id": "x"})").find("no tray host is running"),
            std::string::npos);
  EXPECT_EQ(resources.size(), before);
  platform.trays.host = true;
  EXPECT_EQ(ok("plugin:tray|new", R"({"id": "x"})")["id"], "x");  // the id is free again
}

TEST_F(Trays, ClicksReachTheWebViewThatMadeTheIcon) {
  const auto made = ok("plugin:tray|new", "{}");
  // Without an id in the request one is derived from the handle: handle 5 gives tray-5.
  EXPECT_EQ(made["id"], "tray-" + made["rid"].dump());
  ok("plugin:event|listen", R"({"event": "webshell://tray-click", "handler": 7})");
  // Listens to the same event in the other web view, so that a click sent to all listeners would
  // be caught by the last delivery check.
  ok("plugin:event|listen", R"({"event": "webshell://tray-click", "handler": 8})", "side");
  // Calls the callback that the module passed to create, as a desktop would on a right click at
  // 12, 34.
  platform.trays.clicked(TrayClick{"Right", {12, 34}});
  const auto delivered = deliveries("main", "webshell://tray-click");
  ASSERT_EQ(delivered.size(), 1u);
  // The payload is JSON inside a string of the script, so its quotes arrive with backslashes; the
  // raw literal matches those too. Coordinates are floating point and print as 12.0 and 34.0.
  EXPECT_NE(delivered[0].find(R"(\"button\":\"Right\")"), std::string::npos) << delivered[0];
  EXPECT_NE(delivered[0].find(R"(\"position\":{\"x\":12.0,\"y\":34.0})"), std::string::npos)
      << delivered[0];
  EXPECT_TRUE(deliveries("side", "webshell://tray-click").empty());
  // A page that is replaced takes its icons with it.
  resources.forget_webview("main");
  EXPECT_TRUE(platform.trays.last_gone);
}

// All three handles exist, so the errors must come from checking kind and owner: a menu item where
// a menu is needed, an image of the side web view used from main, and an image used as a tray
// icon.
TEST_F(Trays, HandlesOfTheWrongKindOrWebViewAreRefused) {
  const auto image = ok("plugin:image|new", R"({"width": 1, "height": 1})");
  const auto item = ok("plugin:menu|new", R"({"kind": "MenuItem"})");
  const auto theirs = ok("plugin:image|new", R"({"width": 1, "height": 1})", "side");
  EXPECT_NE(
      error("plugin:tray|new", nlohmann::json{{"menu", item["rid"]}}.dump()).find("not a menu"),
      std::string::npos);
  EXPECT_NE(
      error("plugin:tray|new", nlohmann::json{{"icon", theirs}}.dump()).find("another web view"),
      std::string::npos);
  EXPECT_NE(error("plugin:tray|set_title", nlohmann::json{{"rid", image}, {"title", "x"}}.dump())
                .find("is not a tray icon"),
            std::string::npos);
}

}  // namespace
}  // namespace modules_test
