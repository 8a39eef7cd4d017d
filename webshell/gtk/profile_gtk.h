// The web view profile: one website data manager with its data under
// $XDG_DATA_HOME/<identifier> and its cache under $XDG_CACHE_HOME/<identifier>, cookies in a
// persistent SQLite file, and the web context that uses it. UI thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <expected>
#include <string>

namespace webshell::gtk {

struct Profile {
  std::string data_dir;
  std::string cache_dir;
  WebKitWebsiteDataManager* data_manager = nullptr;  // owned for the life of the process
  WebKitWebContext* context = nullptr;
};

// The directories only (nothing is created); the XDG defaults apply when the variables are
// unset or not absolute.
Profile profile_directories(const std::string& identifier);

// Creates the directories and the web context over them.
std::expected<void, std::string> open_profile(Profile& profile);

}  // namespace webshell::gtk
