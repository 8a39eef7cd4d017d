// The configuration handed to the window shell once, when the application is built. Built on
// the configuration thread, moved to the UI thread, read-only from then on.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "webshell/acl.h"
#include "webshell/assets.h"

namespace webshell {

// A version by Semantic Versioning 2.0.0. Pure value; any thread.
struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;     // without the leading "-"
  std::string build_metadata;  // without the leading "+"
  static std::expected<SemVer, std::string> parse(std::string_view text);
  std::string to_string() const;
  friend bool operator==(const SemVer&, const SemVer&) = default;
};

struct PackageInfo {
  std::string product_name;    // "Orlix-writing"
  SemVer version;
  std::vector<std::string> authors;
  std::string description;
  std::string internal_name;
};

struct Config {
  std::string identifier;      // reverse-domain; names the per-user directories
  std::string product_name;
  std::string version;         // as written
  PackageInfo package;
  bool script_interface = true;          // publish window.__WEBSHELL__ in every document
  bool freeze_prototype = false;
  std::string content_security_policy;   // empty: none
  AssetTable assets;
  std::vector<std::string> icon_files;   // packaging only
  std::vector<std::uint8_t> default_icon_rgba;  // 32x32, straight RGBA, rows top to bottom
  std::string packaging_kind;            // reported to pages by the app module ("nsis")
  acl::AccessTable access;
};

}  // namespace webshell
