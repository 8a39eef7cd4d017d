// Web view profile under the per-user XDG directories named after the application identifier.
#include "gtk/profile_gtk.h"

#include <glib/gstdio.h>

#include <cerrno>
#include <cstring>

namespace webshell::gtk {

Profile profile_directories(const std::string& identifier) {
  // GLib applies the XDG rules: the variable when set to an absolute path, else ~/.local/...
  Profile profile;
  profile.data_dir = std::string(g_get_user_data_dir()) + "/" + identifier;
  profile.cache_dir = std::string(g_get_user_cache_dir()) + "/" + identifier;
  return profile;
}

std::expected<void, std::string> open_profile(Profile& profile) {
  for (const std::string* dir : {&profile.data_dir, &profile.cache_dir}) {
    if (g_mkdir_with_parents(dir->c_str(), 0700) != 0)
      return std::unexpected("cannot create " + *dir + ": " + std::strerror(errno));
  }
  profile.data_manager = webkit_website_data_manager_new(
      "base-data-directory", profile.data_dir.c_str(), "base-cache-directory",
      profile.cache_dir.c_str(), nullptr);
  if (!profile.data_manager) return std::unexpected("cannot create the web view profile");
  const std::string cookies = profile.data_dir + "/cookies.sqlite";
  webkit_cookie_manager_set_persistent_storage(
      webkit_website_data_manager_get_cookie_manager(profile.data_manager), cookies.c_str(),
      WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  profile.context = webkit_web_context_new_with_website_data_manager(profile.data_manager);
  if (!profile.context) return std::unexpected("cannot create the web context");
  return {};
}

}  // namespace webshell::gtk
