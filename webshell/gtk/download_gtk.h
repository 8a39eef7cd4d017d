// The window shell's own handling of downloads: who may start one (a user's click, or the top
// document of an origin that the access table trusts, a few times in a row), where the bytes
// go (see download_files_gtk.h), and a bar below the web view that shows each download with
// its progress and the ways to cancel it, open it or show it in its folder. Printing to a file
// defaults to the same folder. UI thread only.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>

namespace webshell {
struct Config;
}

namespace webshell::gtk {

struct WindowEntry;

class Downloads {
 public:
  // `app` is the GtkApplication (for notifications); `config` judges origins. Both outlive this.
  Downloads(GtkApplication* app, const Config& config, WebKitWebContext* context);
  ~Downloads();
  Downloads(const Downloads&) = delete;
  Downloads& operator=(const Downloads&) = delete;

  // Watches a new window's web view; its downloads show in the window's bottom bars.
  void watch(WindowEntry& window);

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace webshell::gtk
