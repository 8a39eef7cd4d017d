// The grant table that the real data files produce, compared with the table written out here.
#include <gtest/gtest.h>

#include <string>

#include "real_tables.h"

namespace {

using webshell::acl::CommandGrants;

// One line per command: the command, then each entry as its context (local or the remote
// pattern as written) followed by its window globs and, after "webview", its web view globs.
std::string render(const std::vector<CommandGrants>& table) {
  // The whole table goes into one string, so a single comparison covers commands, entries, globs
  // and their order. An empty table gives an empty string.
  std::string out;
  // Nothing is sorted or merged here: a command listed twice would give two lines. The table
  // itself must therefore hold its commands in the order of kExpectedGrants, which is ascending by
  // byte value, so that "orlix_" comes before "plugin:" and "plugin:" before "tts_".
  for (const auto& grants : table) {
    out += grants.command;
    for (const auto& entry : grants.entries) {
      // The spaces around the bar matter to a reader of the output, since command names such as
      // "plugin:app|name" contain a bare bar of their own.
      out += " | ";
      // For a remote entry this prints the text as written, not the compiled pattern. A pattern
      // compiled wrongly would still render correctly, which is why the compiled form has a test
      // of its own below.
      out += entry.local ? "local" : entry.remote_text;
      // Each glob brings its own leading space: the single window "main" gives " | local main",
      // and two windows "main" and "side" would give " | local main side". An entry without window
      // globs shows only its context.
      for (const auto& glob : entry.windows) out += " " + glob.pattern();
      // The word appears only when at least one web view glob follows. A row without it therefore
      // also states that the entry has no web view globs; with one glob "side" the entry would
      // read "local main webview side".
      if (!entry.webviews.empty()) out += " webview";
      for (const auto& glob : entry.webviews) out += " " + glob.pattern();
    }
    // The last row gets a newline as well, so the raw string has to close on a line of its own
    // after "tts_stop".
    out += "\n";
  }
  return out;
}

// 98 commands: the shell's six and the 92 of the nine default sets, each with the entries
// local, pattern 1, pattern 2, all for the window "main" and no web view.
constexpr const char* kExpectedGrants =
    R"(orlix_update_begin | local main | https://app.orlix.io main | https://*.orlix.io main
orlix_update_chunk | local main | https://app.orlix.io main | https://*.orlix.io main
orlix_update_install | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:app|identifier | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:app|name | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:app|packaging_kind | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:app|register_listener | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:app|remove_listener | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:app|shell_version | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:app|supports_multiple_windows | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:app|version | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:event|emit | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:event|emit_to | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:event|listen | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:event|unlisten | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:image|from_bytes | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:image|from_path | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:image|new | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:image|rgba | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:image|size | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:menu|append | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:menu|get | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:menu|insert | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:menu|is_checked | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:menu|is_enabled | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:menu|items | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:menu|new | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:menu|new_default | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:menu|popup | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:menu|prepend | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:menu|remove | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:menu|remove_at | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:menu|set_accelerator | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:menu|set_as_app_menu | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:menu|set_as_macos_help_menu | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:menu|set_as_macos_window_menu | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:menu|set_as_window_menu | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:menu|set_checked | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:menu|set_enabled | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:menu|set_icon | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:menu|set_text | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:menu|text | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:path|basename | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:path|dirname | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:path|extname | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:path|is_absolute | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:path|join | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:path|normalize | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:path|resolve | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:path|resolve_directory | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:resources|close | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:tray|get_by_id | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:tray|new | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:tray|remove_by_id | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:tray|set_icon | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:tray|set_icon_as_template | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:tray|set_icon_from_path | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:tray|set_menu | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:tray|set_show_menu_on_left_click | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:tray|set_temp_dir_path | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:tray|set_title | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:tray|set_tooltip | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:tray|set_visible | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:webview|get_all_webviews | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:webview|internal_toggle_devtools | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:webview|webview_position | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:webview|webview_size | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:window|activity_name | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:window|available_monitors | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:window|current_monitor | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:window|cursor_position | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:window|get_all_windows | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:window|inner_position | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:window|inner_size | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:window|internal_toggle_maximize | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:window|is_always_on_top | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:window|is_closable | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:window|is_decorated | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:window|is_enabled | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:window|is_focused | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:window|is_fullscreen | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:window|is_maximizable | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:window|is_maximized | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:window|is_minimizable | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:window|is_minimized | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:window|is_resizable | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:window|is_visible | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:window|monitor_from_point | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:window|outer_position | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:window|outer_size | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:window|primary_monitor | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:window|scale_factor | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:window|scene_identifier | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:window|theme | local main | https://app.orlix.io main | https://*.orlix.io main
plugin:window|title | local main | https://app.orlix.io main | https://*.orlix.io main
tts_available | local main | https://app.orlix.io main | https://*.orlix.io main
tts_speak | local main | https://app.orlix.io main | https://*.orlix.io main
tts_stop | local main | https://app.orlix.io main | https://*.orlix.io main
)";

// Compares the built table in both directions: a command missing from the data and one added to it
// both fail. A deliberate change to the grants needs the matching row here, in its sorted place,
// and the new count both here and in the judge tests.
TEST(GrantTable, EqualsTheWrittenTable) {
  auto table = acl_test::build_real_table();
  // An assertion rather than an expectation, because it has to leave the test before table-> is
  // used on a failed result. The message carries the builder's own error.
  ASSERT_TRUE(table) << table.error();
  // States the size on its own, so that a lost or extra command shows up as a plain number beside
  // the long text difference of the next check. Both are expectations, so both are reported.
  EXPECT_EQ(table->grants().size(), 98u);
  EXPECT_EQ(render(table->grants()), kExpectedGrants);
  // The data is expected to deny nothing outright. If it ever does, the failure message lists the
  // denied commands in the same row format as the grants.
  EXPECT_TRUE(table->denies().empty()) << render(table->denies());
}

// Looks past the written text at what each remote entry was compiled into. The positions are
// fixed: entry 0 is the local one, entry 1 the app host and entry 2 the wildcard host, for each
// command in the table.
TEST(GrantTable, RemoteEntriesHoldCompiledWildcardPatterns) {
  auto table = acl_test::build_real_table();
  ASSERT_TRUE(table) << table.error();
  for (const auto& grants : table->grants()) {
    // Must stop the test when it fails, since the lines below index entries 0 to 2 without a
    // further check. The command name in the message tells which row was wrong.
    ASSERT_EQ(grants.entries.size(), 3u) << grants.command;
    // A local entry carries no compiled pattern; its context is given by the local flag that
    // render() reads.
    EXPECT_FALSE(grants.entries[0].remote) << grants.command;
    for (std::size_t i = 1; i < 3; ++i) {
      // Taken by reference, so the pattern is examined where it sits in the table, which outlives
      // the loop.
      const auto& pattern = grants.entries[i].remote;
      // Guards the dereferences that follow: a remote entry whose pattern is absent ends the test
      // here.
      ASSERT_TRUE(pattern) << grants.command;
      EXPECT_EQ(pattern->protocol(), "https");
      // With i equal to 1 the host must be "app.orlix.io", and with i equal to 2 "*.orlix.io".
      // Swapping the two patterns in the data would fail here as well as in the rendered rows.
      EXPECT_EQ(pattern->hostname(), i == 1 ? "app.orlix.io" : "*.orlix.io");
      EXPECT_EQ(pattern->pathname(), "*");
      EXPECT_EQ(pattern->search(), "*");
      EXPECT_EQ(pattern->hash(), "*");
    }
  }
}

}  // namespace
