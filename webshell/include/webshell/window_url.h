// What a window's web view loads. A plain value; any thread.
#pragma once

#include <string>
#include <utility>

namespace webshell {

// An absolute URL (a remote page, already normalised) or a path into the packaged assets,
// served through the asset scheme.
struct WindowUrl {
  enum class Kind { remote, asset };
  Kind kind;
  std::string value;
  static WindowUrl remote(std::string url) { return {Kind::remote, std::move(url)}; }
  static WindowUrl asset(std::string path) { return {Kind::asset, std::move(path)}; }
};

}  // namespace webshell
