// A window with one web view. Built on the UI thread, from the setup hook or a command body.
#pragma once

#include <expected>
#include <string>

#include "webshell/app.h"
#include "webshell/window_url.h"

namespace webshell {

class WindowBuilder {
 public:
  // `label` names the window and its web view.
  WindowBuilder(Application& app, std::string label, WindowUrl url);
  WindowBuilder& title(std::string title);
  WindowBuilder& inner_size(double width, double height);      // logical pixels
  WindowBuilder& min_inner_size(double width, double height);  // logical pixels
  WindowBuilder& maximized(bool maximized);
  // Runs in every new document of the top-level frame before the document's own scripts;
  // frames inside the page do not get it. One script per window.
  WindowBuilder& initialization_script(std::string script);
  // Creates the window, shows it and starts loading. The window belongs to the application.
  std::expected<void, std::string> build();

 private:
  Application& app_;
  std::string label_;
  WindowUrl url_;
  std::string title_;
  double width_ = 800, height_ = 600;
  double min_width_ = 0, min_height_ = 0;
  bool maximized_ = false;
  std::string init_script_;
};

}  // namespace webshell
