/*
 * Collects an application's and a window's settings, and holds the checks and the setup run that
 * use such settings. The setters only store what they get and return the builder for chaining, so
 * a second call replaces the first and nothing is validated there. Label and inner size are judged
 * in check_window_settings, where the first failed check decides the text.
 */
#include "core/builders.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "webshell/assets.h"
#include "webshell/window.h"

namespace webshell {

Builder::Builder() = default;

Builder& Builder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}

Builder& Builder::invoke_handler(CommandHandler handler) {
  handler_ = std::move(handler);
  return *this;
}

WindowBuilder::WindowBuilder(Application& app, std::string label, WindowUrl url)
    : app_(app), label_(std::move(label)), url_(std::move(url)) {}

WindowBuilder& WindowBuilder::title(std::string title) {
  title_ = std::move(title);
  return *this;
}

WindowBuilder& WindowBuilder::inner_size(double width, double height) {
  width_ = width;
  height_ = height;
  return *this;
}

WindowBuilder& WindowBuilder::min_inner_size(double width, double height) {
  min_width_ = width;
  min_height_ = height;
  return *this;
}

WindowBuilder& WindowBuilder::maximized(bool maximized) {
  maximized_ = maximized;
  return *this;
}

WindowBuilder& WindowBuilder::initialization_script(std::string script) {
  init_script_ = std::move(script);
  return *this;
}

std::string window_address(const WindowUrl& url) {
  if (url.kind == WindowUrl::Kind::remote) return url.value;
  // Leading slashes go, so "/index.html" and "index.html" give the same address; an empty path
  // gives the origin followed by "/".
  std::string_view path = url.value;
  while (path.starts_with('/')) path.remove_prefix(1);
  return std::string(kAssetOrigin) + "/" + std::string(path);
}

std::expected<void, std::string> check_window_settings(std::string_view label, bool label_taken,
                                                       double width, double height) {
  if (label.empty()) return std::unexpected("a window needs a label");
  if (label_taken) return std::unexpected("a window labelled " + std::string(label) + " exists");
  // Written as a negated "all hold" so that NaN, for which every comparison is false, is refused
  // too. The upper bound shuts out infinity, and 1e6 itself.
  if (!(width > 0 && height > 0 && width < 1e6 && height < 1e6))
    return std::unexpected("the inner size must be positive");
  return {};
}

void run_setup_hook(const SetupHook& hook, Application& app) {
  if (!hook) return;
  // Starts out as success; a thrown exception is turned into an error below, so both kinds of
  // failure end in the same exit.
  std::expected<void, std::string> result;
  try {
    result = hook(app);
  } catch (const std::exception& e) {
    result = std::unexpected(std::string(e.what()));
  } catch (...) {
    result = std::unexpected(std::string("unknown exception"));
  }
  if (!result) {
    std::fprintf(stderr, "setup failed: %s\n", result.error().c_str());
    // abort need not flush open streams, so the reason is pushed out first.
    std::fflush(stderr);
    std::abort();
  }
}

}  // namespace webshell
