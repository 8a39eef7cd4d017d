// What the built-in modules read and do through Win32 and WebView2: window state, monitors,
// the cursor, maximize, developer tools, and script delivery into a web view. UI thread only.
#pragma once

#include <functional>
#include <vector>

#include "webshell/backend.h"

namespace webshell::win {

struct WindowEntry;

class PlatformWin : public webshell::Platform {
 public:
  // `windows` lists the application's windows; it outlives this object.
  using WindowList = std::function<std::vector<WindowEntry*>()>;
  explicit PlatformWin(WindowList windows) : windows_(std::move(windows)) {}

  std::vector<webshell::WindowState> windows() const override;
  std::vector<webshell::WebviewState> webviews() const override;
  std::vector<webshell::Monitor> monitors() const override;
  std::optional<webshell::Monitor> primary_monitor() const override;
  std::optional<webshell::Point> cursor_position() const override;
  bool toggle_maximize(std::string_view window_label) override;
  bool toggle_devtools(std::string_view webview_label) override;
  // ExecuteScript in the top-level document; until the page has loaded the script waits, in
  // order, and goes out at NavigationCompleted.
  bool run_script(std::string_view webview_label, std::string script) override;

 private:
  WindowEntry* find(std::string_view label) const;
  WindowList windows_;
};

// Sends the scripts that waited for the page, in order, and marks it ready.
void page_loaded(WindowEntry& entry);
// A new document is on its way: scripts meant for the old one are dropped.
void page_replaced(WindowEntry& entry);

}  // namespace webshell::win
