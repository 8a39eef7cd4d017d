// A recording platform and a way to call built-in commands as the bridge does.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/event_hub.h"
#include "modules/dispatch.h"
#include "modules/resources.h"

namespace modules_test {

using namespace webshell;
using namespace webshell::modules;

// Windows "main" and "side", web views of the same labels, two monitors side by side. Records
// what the modules ask it to do.
class RecordingPlatform : public Platform {
 public:
  std::vector<WindowState> window_states;
  std::vector<WebviewState> webview_states;
  std::vector<Monitor> monitor_list;
  std::optional<Point> cursor;
  std::vector<std::string> maximize_toggles, devtools_toggles;
  std::vector<std::pair<std::string, std::string>> scripts;

  RecordingPlatform() {
    Monitor left{"left", {0, 0}, {1920, 1080}, {0, 32}, {1920, 1048}, 1};
    Monitor right{"right", {1920, 0}, {2560, 1440}, {1920, 0}, {2560, 1440}, 2};
    monitor_list = {left, right};
    WindowState main;
    main.label = "main";
    main.title = "Panel";
    main.scale_factor = 2;
    main.inner_position = {10, 20};
    main.outer_position = {8, 0};
    main.inner_size = {800, 600};
    main.outer_size = {804, 630};
    main.focused = true;
    main.theme = "dark";
    main.current_monitor = left;
    WindowState side;
    side.label = "side";
    side.title = "Side";
    side.maximized = true;
    side.resizable = false;
    window_states = {main, side};
    webview_states = {{"main", "main", {0, 0}, {800, 600}}, {"side", "side", {5, 6}, {7, 8}}};
  }

  std::vector<WindowState> windows() const override { return window_states; }
  std::vector<WebviewState> webviews() const override { return webview_states; }
  std::vector<Monitor> monitors() const override { return monitor_list; }
  std::optional<Monitor> primary_monitor() const override { return monitor_list.front(); }
  std::optional<Point> cursor_position() const override { return cursor; }
  bool toggle_maximize(std::string_view label) override {
    maximize_toggles.emplace_back(label);
    return label == "main" || label == "side";
  }
  bool toggle_devtools(std::string_view label) override {
    devtools_toggles.emplace_back(label);
    return true;
  }
  bool run_script(std::string_view label, std::string script) override {
    scripts.emplace_back(std::string(label), std::move(script));
    return true;
  }
};

class NullBackend : public webshell::AppHandle::Backend {
 public:
  void emit(std::string, std::string) override {}
  bool request_exit(int) override { return false; }
  webshell::ManagedState& state() override { return state_; }

 private:
  webshell::ManagedState state_;
};

class ModuleTest : public ::testing::Test {
 protected:
  RecordingPlatform platform;
  webshell::EventHub events{platform};
  ResourceTable resources;
  AppInfo app{"Orlix-writing", "1.0.0", "io.example.writing", "nsis"};
  ModuleContext context{platform, events, resources, app};
  webshell::AppHandle handle{std::make_shared<NullBackend>()};

  // Calls `command` with the JSON `body` from the window and web view `label`.
  std::optional<webshell::CommandResult> call(std::string_view command,
                                              std::string_view body = "{}",
                                              std::string_view label = "main") {
    auto args = webshell::Args::from_json_text(std::string(body));
    const webshell::Invocation invocation{command, args, handle, label, label};
    return dispatch_builtin(invocation, context);
  }

  // The success value as the page reads it (parsed from its reply text); fails the test on an
  // error or an unknown command.
  nlohmann::json ok(std::string_view command, std::string_view body = "{}",
                    std::string_view label = "main") {
    auto result = call(command, body, label);
    if (!result) {
      ADD_FAILURE() << command << ": unknown command";
      return nullptr;
    }
    if (!*result) {
      ADD_FAILURE() << command << " " << body << ": " << result->error();
      return nullptr;
    }
    return nlohmann::json::parse((*result)->text());
  }

  // The failure text; fails the test on success or an unknown command.
  std::string error(std::string_view command, std::string_view body = "{}",
                    std::string_view label = "main") {
    auto result = call(command, body, label);
    if (!result) {
      ADD_FAILURE() << command << ": unknown command";
      return {};
    }
    if (*result) {
      ADD_FAILURE() << command << " " << body << ": succeeded with " << (*result)->text();
      return {};
    }
    return result->error();
  }
};

}  // namespace modules_test
