// The GTK backend's side of Application: everything one running application owns (the GTK
// application, the web profile, the windows, the command bridge, the event hub). UI thread
// only, except where a member says otherwise.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/event_hub.h"
#include "gtk/call_scheme_gtk.h"
#include "gtk/command_runner_gtk.h"
#include "gtk/download_gtk.h"
#include "gtk/event_delivery_gtk.h"
#include "gtk/platform_gtk.h"
#include "gtk/profile_gtk.h"
#include "modules/dispatch.h"
#include "modules/resources.h"
#include "webshell/app.h"

namespace webshell::gtk {

// One window and its one web view; both carry the same label.
struct WindowEntry {
  std::string label;
  GtkWindow* window = nullptr;
  WebKitWebView* webview = nullptr;
  // Bars of the window shell's own (a find bar, a download list, a way back) sit above and
  // below the web view, each in its own vertical box; both are empty and hidden by default.
  GtkBox* top_bars = nullptr;
  GtkBox* bottom_bars = nullptr;
  bool devtools_open = false;
};

}  // namespace webshell::gtk

namespace webshell {

struct Application::Impl {
  Config config;
  SetupHook setup;
  CommandHandler handler;

  GtkApplication* gtk_app = nullptr;
  gtk::Profile profile;
  std::string script_bundle;  // the bundle with this process's bridge key in it
  std::string bridge_key;

  std::shared_ptr<gtk::ApplicationBackend> backend;  // behind every AppHandle
  std::unique_ptr<gtk::PlatformGtk> platform;
  std::unique_ptr<EventHub> events;
  modules::ResourceTable resources;
  modules::AppInfo app_info;
  std::unique_ptr<gtk::CommandRunner> runner;
  std::unique_ptr<gtk::CallBridge> calls;
  std::unique_ptr<gtk::Downloads> downloads;  // the window shell's own download handling
  std::weak_ptr<Impl> self;

  std::vector<std::unique_ptr<gtk::WindowEntry>> windows;

  bool setup_done = false;
  bool secondary = false;  // another process owns this profile: present it and leave
  int instance_lock = -1;
  std::optional<int> exit_code;

  gtk::WindowEntry* find_window(std::string_view label);
  gtk::WindowEntry* find_window(const WebKitWebView* webview);
  void forget_window(GtkWindow* window) noexcept;
};

}  // namespace webshell

namespace webshell::gtk {

// The normal exit sequence: every window closes, the loop ends, the process exits with `code`
// (the first request's code when several arrive).
void request_exit_now(Application::Impl& app, int code) noexcept;

}  // namespace webshell::gtk
