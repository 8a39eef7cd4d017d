// The Windows backend's side of Application: everything one running application owns (the
// UI queue, the web view environment, the windows, the command bridge, the event hub). UI
// thread only, except where a member says otherwise.
#pragma once

#include <windows.h>

#include <WebView2.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/event_hub.h"
#include "modules/dispatch.h"
#include "modules/resources.h"
#include "webshell/app.h"
#include "win/call_bridge_win.h"
#include "win/com_win.h"
#include "win/command_runner_win.h"
#include "win/event_delivery_win.h"
#include "win/platform_win.h"
#include "win/single_instance_win.h"
#include "win/ui_queue_win.h"

namespace webshell::win {

// One top-level window and its one web view; both carry the same label.
struct WindowEntry {
  std::string label;
  HWND window = nullptr;
  std::wstring title;
  double min_width = 0, min_height = 0;  // logical pixels; 0: none
  ComPtr<ICoreWebView2Controller> controller;
  ComPtr<ICoreWebView2> webview;  // set once the controller exists
  // Scripts for the page wait here until its document has loaded (NavigationCompleted), and
  // are dropped with the document they were meant for when the next one starts.
  bool page_ready = false;
  std::deque<std::string> waiting_scripts;
  bool recreating = false;  // the browser process ended: a new controller is on its way
};

}  // namespace webshell::win

namespace webshell {

struct Application::Impl {
  Config config;
  SetupHook setup;
  CommandHandler handler;

  std::shared_ptr<win::UiQueue> queue;
  win::InstanceLock instance;
  bool secondary = false;  // another process of this identifier runs: hand over and leave

  std::filesystem::path profile;
  win::ComPtr<ICoreWebView2Environment> environment;
  std::string bridge_key;
  std::string script_bundle;  // the bundle with this process's bridge key in it

  std::shared_ptr<win::ApplicationBackend> backend;  // behind every AppHandle
  std::unique_ptr<win::PlatformWin> platform;
  std::unique_ptr<EventHub> events;
  modules::ResourceTable resources;
  modules::AppInfo app_info;
  std::unique_ptr<win::CommandRunner> runner;
  std::unique_ptr<win::CallBridge> calls;
  std::weak_ptr<Impl> self;
  HICON big_icon = nullptr, small_icon = nullptr;  // the executable's icon group 32512

  std::vector<std::unique_ptr<win::WindowEntry>> windows;
  bool setup_done = false;
  std::optional<int> exit_code;

  win::WindowEntry* find_window(std::string_view label);
  win::WindowEntry* find_window(const ICoreWebView2* webview);
  win::WindowEntry* find_window(HWND window);
  // The window is gone: its entry, listeners and resources with it. The last one ends the
  // message loop.
  void forget_window(HWND window) noexcept;
};

}  // namespace webshell

namespace webshell::win {

// The normal exit sequence: every window closes, the loop ends, the process exits with `code`
// (the first request's code when several arrive).
void request_exit_now(Application::Impl& app, int code) noexcept;

// The message loop of the UI thread until WM_QUIT; answers the quit message's code.
int run_message_loop();

}  // namespace webshell::win
