// The configuration handed to the window shell once, when the application is built. Built on
// the configuration thread, moved to the UI thread, read-only from then on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "webshell/acl.h"
#include "webshell/assets.h"
#include "webshell/semver.h"

namespace webshell {

// What the app module reports to pages as the package's name and version.
struct PackageInfo {
  std::string product_name;    // "Orlix-writing"
  SemVer version;
};

struct Config {
  std::string identifier;                // reverse-domain; names the per-user directories
  PackageInfo package;
  bool script_interface = true;          // publish window.__WEBSHELL__ in every document
  bool freeze_prototype = false;
  std::string content_security_policy;   // empty: none
  AssetTable assets;
  std::vector<std::uint8_t> default_icon_rgba;  // 32x32, straight RGBA, rows top to bottom
  std::string packaging_kind;            // reported to pages by the app module ("nsis")
  acl::AccessTable access;
};

}  // namespace webshell
