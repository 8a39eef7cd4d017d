// Menus: building and changing the tree, what reaches the backend, and activations.
#include "modules/menu_module.h"
#include "native_fixture.h"

namespace modules_test {
namespace {

class Menus : public NativeModuleTest {
 protected:
  // {rid, id, kind} of a new menu object.
  nlohmann::json make(nlohmann::json options) { return ok("plugin:menu|new", options.dump()); }
  // Builds the JSON body of a call on one menu object: the given arguments plus its handle.
  // Without further arguments the body holds the handle alone.
  std::string with(const nlohmann::json& rid, nlohmann::json more = nlohmann::json::object()) {
    more["rid"] = rid;
    return more.dump();
  }
};

// The steps build on one another: each call changes the same menu, and the later positions and
// counts follow from the earlier ones.
TEST_F(Menus, TreesAreBuiltListedAndSearched) {
  const auto open = make({{"kind", "MenuItem"}, {"id", "open"}, {"text", "Open"}});
  const auto line = make({{"kind", "Separator"}});
  const auto deep = make({{"kind", "Check"}, {"id", "deep"}, {"text", "Deep"}, {"checked", true}});
  // A braced list of numbers becomes a JSON array, even with a single element, so "items" is a
  // list of handles here.
  const auto sub = make({{"kind", "Submenu"}, {"text", "More"}, {"items", {deep["rid"]}}});
  const auto menu = make({{"kind", "Menu"}, {"items", {open["rid"], sub["rid"]}}});
  EXPECT_EQ(open["id"], "open");
  EXPECT_EQ(line["id"], line["rid"].dump());  // a default id: the handle's number

  // Position 1 lies between the two items: open, sub becomes open, line, sub. The append and the
  // prepend below then add "close" at the end and "first" at the front.
  ok("plugin:menu|insert", with(menu["rid"], {{"items", {line["rid"]}}, {"position", 1}}));
  const auto close = make({{"kind", "MenuItem"}, {"id", "close"}});
  ok("plugin:menu|append", with(menu["rid"], {{"items", {close["rid"]}}}));
  const auto first = make({{"kind", "MenuItem"}, {"id", "first"}});
  ok("plugin:menu|prepend", with(menu["rid"], {{"items", {first["rid"]}}}));

  std::vector<std::string> ids;
  for (const auto& item : ok("plugin:menu|items", with(menu["rid"]))) ids.push_back(item["id"]);
  EXPECT_EQ(ids, (std::vector<std::string>{"first", "open", line["id"], sub["id"], "close"}));
  // The search goes down into submenus: "deep" is not in the menu itself but in "sub". Its handle
  // is still open, so the same number comes back.
  EXPECT_EQ(ok("plugin:menu|get", with(menu["rid"], {{"id", "deep"}})),
            (nlohmann::json{{"rid", deep["rid"]}, {"kind", "Check"}, {"id", "deep"}}));
  // An id that is not found gives null, not an error.
  EXPECT_EQ(ok("plugin:menu|get", with(menu["rid"], {{"id", "none"}})), nullptr);

  // An item whose handle was released gets a new one when the page meets it again.
  ok("plugin:resources|close", with(close["rid"]));
  // Positions count from 0, so 4 is the last of the five items. Closing the handle did not take
  // the item out, because the menu itself keeps it alive.
  const auto taken = ok("plugin:menu|remove_at", with(menu["rid"], {{"position", 4}}));
  EXPECT_EQ(taken["id"], "close");
  EXPECT_NE(taken["rid"], close["rid"]);
  // Four items are left, so position 9 holds nothing: the answer is null. Removal by handle, in
  // contrast, fails when the item is not there.
  EXPECT_EQ(ok("plugin:menu|remove_at", with(menu["rid"], {{"position", 9}})), nullptr);
  ok("plugin:menu|remove", with(menu["rid"], {{"item", open["rid"]}}));
  EXPECT_NE(error("plugin:menu|remove", with(menu["rid"], {{"item", open["rid"]}}))
                .find("not in this menu"),
            std::string::npos);
  // Five items less the two that were taken out; the failed calls changed nothing.
  EXPECT_EQ(ok("plugin:menu|items", with(menu["rid"])).size(), 3u);
  // Insert, append, prepend, remove_at and remove make five. The lower bound leaves room for
  // further notices to the backend.
  EXPECT_GE(platform.menus.changes, 5);  // every change that took place
}

TEST_F(Menus, TreesThatCannotBeShownAreRefused) {
  const auto menu = make({{"kind", "Menu"}});
  const auto sub = make({{"kind", "Submenu"}, {"text", "Sub"}});
  const auto inner = make({{"kind", "Submenu"}, {"text", "Inner"}});
  const auto item = make({{"kind", "MenuItem"}, {"text", "Item"}});
  // With "inner" inside "sub", the cases below can try a direct cycle (sub in sub) and an indirect
  // one (sub in inner).
  ok("plugin:menu|append", with(sub["rid"], {{"items", {inner["rid"]}}}));
  const auto theirs = ok("plugin:menu|new", R"({"kind": "MenuItem"})", "side");

  struct Case {
    const char* command;
    nlohmann::json rid, args;
    const char* text;
  };
  // The cases run in order on the same objects, so each refusal must leave the tree as it was.
  // When "item" is given twice in one call, the whole call fails and the menu stays empty. The
  // next case relies on that: in an empty menu position 1 is beyond the end, while a half-done
  // append would have made it valid.
  const Case cases[] = {
      {"plugin:menu|append", sub["rid"], {{"items", {sub["rid"]}}}, "inside itself"},
      {"plugin:menu|append", inner["rid"], {{"items", {sub["rid"]}}}, "inside itself"},
      {"plugin:menu|append", menu["rid"], {{"items", {menu["rid"]}}}, "cannot be an item"},
      {"plugin:menu|append", item["rid"], {{"items", {menu["rid"]}}}, "not a menu"},
      {"plugin:menu|append", menu["rid"], {{"items", {theirs["rid"]}}}, "another web view"},
      {"plugin:menu|append", menu["rid"], {{"items", {inner["rid"]}}}, "in a menu already"},
      {"plugin:menu|append",
       menu["rid"],
       {{"items", {item["rid"], item["rid"]}}},
       "in a menu already"},
      {"plugin:menu|insert", menu["rid"], {{"items", {item["rid"]}}, {"position", 1}}, "beyond"},
      {"plugin:menu|set_checked", item["rid"], {{"checked", true}}, "not a check item"},
      {"plugin:menu|set_text", menu["rid"], {{"text", "x"}}, "have no text"},
      {"plugin:menu|set_icon", item["rid"], {{"icon", nullptr}}, "not an icon item"},
      {"plugin:menu|set_accelerator", item["rid"], {{"accelerator", "Ctrl+Foo"}}, "Foo"},
      {"plugin:menu|set_accelerator", item["rid"], {{"accelerator", "Ctrl+F24"}}, "unknown"},
      {"plugin:menu|set_accelerator", sub["rid"], {{"accelerator", "Ctrl+A"}}, "no accelerator"},
      {"plugin:menu|set_as_window_menu", sub["rid"], nlohmann::json::object(), "not a menu"},
      {"plugin:menu|set_as_macos_help_menu", menu["rid"], nlohmann::json::object(),
       "not a submenu"},
      {"plugin:menu|popup", menu["rid"], {{"at", {{"x", "1"}}}}, "`at`"},
      {"plugin:menu|popup", menu["rid"], {{"window", "gone"}}, "no such window"},
  };
  for (const auto& c : cases) {
    const std::string text = error(c.command, with(c.rid, c.args));
    EXPECT_NE(text.find(c.text), std::string::npos) << c.command << " " << c.args << ": " << text;
  }
  EXPECT_NE(error("plugin:menu|new", R"({"kind": "Button"})").find("`kind`"), std::string::npos);
  // Options that do not fit the kind are refused rather than ignored: a plain item has no check
  // mark.
  EXPECT_NE(error("plugin:menu|new", R"({"kind": "MenuItem", "checked": true})").find("mark"),
            std::string::npos);
  // Only "inner" is in "sub", as before the cases ran.
  EXPECT_EQ(ok("plugin:menu|items", with(sub["rid"])).size(), 1u);  // nothing half-done
}

TEST_F(Menus, NestingIsBoundedAndItemsMoveOnlyOnceTakenOut) {
  // A chain of submenus as deep as allowed, built from the inside out and from the outside in.
  auto inner = make({{"kind", "Submenu"}, {"text", "0"}});
  // The loop wraps the first submenu in 15 more, which gives 16 levels. After it, "inner" names
  // the outermost one.
  for (std::size_t level = 1; level < kMaxMenuDepth; ++level)
    inner = make({{"kind", "Submenu"}, {"text", std::to_string(level)}, {"items", {inner["rid"]}}});
  // The Menu on top does not count as a level: it accepts a chain that already has the full depth.
  const auto menu = make({{"kind", "Menu"}, {"items", {inner["rid"]}}});
  const auto leaf = make({{"kind", "Submenu"}, {"text", "leaf"}});
  EXPECT_NE(error("plugin:menu|new",
                  nlohmann::json{{"kind", "Submenu"}, {"items", {inner["rid"]}}}.dump())
                .find("in a menu already"),
            std::string::npos);
  // Walks from the outermost submenu to the one whose item list is empty, which is the first one
  // made.
  auto deepest = inner;
  while (true) {
    const auto items = ok("plugin:menu|items", with(deepest["rid"]));
    if (items.empty()) break;
    deepest = items[0];
  }
  // The leaf has no items of its own but would be level 17. The depth is therefore counted from
  // the top of the tree the item goes into, not only within the part being added.
  EXPECT_NE(error("plugin:menu|append", with(deepest["rid"], {{"items", {leaf["rid"]}}}))
                .find("at most 16 deep"),
            std::string::npos);

  // Taken out, an item may go elsewhere.
  const auto item = make({{"kind", "MenuItem"}});
  const auto a = make({{"kind", "Menu"}, {"items", {item["rid"]}}});
  const auto b = make({{"kind", "Menu"}});
  // An item has at most one parent. An append does not move it silently; it has to be taken out of
  // "a" first.
  EXPECT_FALSE(error("plugin:menu|append", with(b["rid"], {{"items", {item["rid"]}}})).empty());
  ok("plugin:menu|remove_at", with(a["rid"], {{"position", 0}}));
  ok("plugin:menu|append", with(b["rid"], {{"items", {item["rid"]}}}));
  // ... and once its menu is gone altogether.
  const auto c = make({{"kind", "Menu"}, {"items", {leaf["rid"]}}});
  // Nothing but this handle kept the menu alive. Closing it ends the menu, and its item counts as
  // free again.
  ok("plugin:resources|close", with(c["rid"]));
  ok("plugin:menu|append", with(b["rid"], {{"items", {leaf["rid"]}}}));
}

TEST_F(Menus, ItemStateIsReadAndChanged) {
  const auto check = make({{"kind", "Check"}, {"text", "Wrap"}, {"accelerator", "CmdOrCtrl+W"}});
  const auto rid = check["rid"];
  EXPECT_EQ(ok("plugin:menu|text", with(rid)), "Wrap");
  ok("plugin:menu|set_text", with(rid, {{"text", "Wrap lines"}}));
  EXPECT_EQ(ok("plugin:menu|text", with(rid)), "Wrap lines");
  EXPECT_EQ(ok("plugin:menu|is_enabled", with(rid)), true);
  ok("plugin:menu|set_enabled", with(rid, {{"enabled", false}}));
  EXPECT_EQ(ok("plugin:menu|is_enabled", with(rid)), false);
  EXPECT_EQ(ok("plugin:menu|is_checked", with(rid)), false);
  ok("plugin:menu|set_checked", with(rid, {{"checked", true}}));
  EXPECT_EQ(ok("plugin:menu|is_checked", with(rid)), true);
  // Null takes the accelerator away; it is a valid value, not a missing argument.
  ok("plugin:menu|set_accelerator", with(rid, {{"accelerator", nullptr}}));

  const auto image = ok("plugin:image|new", R"({"width": 1, "height": 1})");
  const auto icon = make({{"kind", "Icon"}, {"text", "Save"}, {"icon", image}});
  ok("plugin:resources|close", with(image));  // the item keeps its icon
  // The item still has its icon, but the image's handle was released, so it can no longer be used
  // to set one.
  EXPECT_NE(error("plugin:menu|set_icon", with(icon["rid"], {{"icon", image}})).find("not open"),
            std::string::npos);
  ok("plugin:menu|set_icon", with(icon["rid"], {{"icon", nullptr}}));
  const auto sub = make({{"kind", "Submenu"}, {"text", "Roles"}});
  // These calls succeed without any effect to observe here, but their target must be a submenu; a
  // plain Menu is refused.
  EXPECT_EQ(ok("plugin:menu|set_as_macos_window_menu", with(sub["rid"])), nullptr);
  EXPECT_EQ(ok("plugin:menu|set_as_macos_help_menu", with(sub["rid"])), nullptr);
}

TEST_F(Menus, ShownMenusReportActivationsToTheirWebView) {
  const auto item = make({{"kind", "MenuItem"}, {"id", "save"}, {"text", "Save"}});
  const auto check = make({{"kind", "Check"}, {"id", "wrap"}, {"text", "Wrap"}});
  const auto menu = make({{"kind", "Menu"}, {"items", {item["rid"], check["rid"]}}});
  // Both views listen for the same event, so that a delivery to the wrong one would show up below.
  ok("plugin:event|listen", R"({"event": "webshell://menu-activated", "handler": 4})");
  ok("plugin:event|listen", R"({"event": "webshell://menu-activated", "handler": 5})", "side");

  ok("plugin:menu|popup", with(menu["rid"], {{"at", {{"x", 10}, {"y", 20.5}}}}));
  // Without "at" the popup is passed on with no position, and "window" picks another window than
  // that of the caller.
  ok("plugin:menu|popup", with(menu["rid"], {{"window", "side"}}));
  ASSERT_EQ(platform.menus.popups.size(), 2u);
  const auto& shown = platform.menus.popups[0];
  EXPECT_EQ(shown.window, "main");
  ASSERT_TRUE(shown.at);
  EXPECT_EQ(shown.at->y, 20.5);
  EXPECT_EQ(platform.menus.popups[1].window, "side");
  EXPECT_FALSE(platform.menus.popups[1].at);

  // Calling the stored callback takes the place of the user choosing an item; it gets the item
  // object from the menu that was shown.
  shown.activated(shown.menu->items[0]);
  shown.activated(shown.menu->items[1]);
  const auto delivered = deliveries("main", "webshell://menu-activated");
  ASSERT_EQ(delivered.size(), 2u);
  // The payload is delivered as JSON inside a quoted string, so its own quotes have a backslash
  // before them and the search text needs the same.
  EXPECT_NE(delivered[0].find(R"(\"id\":\"save\")"), std::string::npos) << delivered[0];
  EXPECT_NE(delivered[0].find(R"(\"rid\":)" + item["rid"].dump()), std::string::npos);
  // The menu belongs to "main", so "side" hears nothing although it listens for the event.
  EXPECT_TRUE(deliveries("side", "webshell://menu-activated").empty());
  // The check item began unmarked. The activation itself flips its state, with no call from the
  // page.
  EXPECT_EQ(ok("plugin:menu|is_checked", with(check["rid"])), true);  // flipped by the user

  // Without a window the menu becomes the bar of both windows, so two entries are recorded; with
  // one, as below, it goes to that window.
  ok("plugin:menu|set_as_app_menu", with(menu["rid"]));
  ASSERT_EQ(platform.menus.bars.size(), 2u);
  EXPECT_EQ(platform.menus.bars[0].window, "main");
  EXPECT_EQ(platform.menus.bars[1].window, "side");
  ok("plugin:menu|set_as_window_menu", with(menu["rid"], {{"window", "side"}}));
  EXPECT_EQ(platform.menus.bars.back().window, "side");
}

TEST_F(Menus, TheDefaultMenuHasAnEditSubmenu) {
  const auto menu = ok("plugin:menu|new_default");
  const auto items = ok("plugin:menu|items", with(menu["rid"]));
  // Must hold before the first item is used below.
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(ok("plugin:menu|text", with(items[0]["rid"])), "Edit");
  // "copy" is found from the top menu because the search goes into the Edit submenu.
  EXPECT_EQ(ok("plugin:menu|get", with(menu["rid"], {{"id", "copy"}}))["kind"], "MenuItem");
}

}  // namespace
}  // namespace modules_test
