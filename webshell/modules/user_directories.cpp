// XDG directories of the user and the application.
#include "modules/user_directories.h"

#include <array>
#include <cstdlib>
#include <fstream>
#include <optional>

namespace webshell::modules {

namespace {

using Error = std::unexpected<std::string>;

// The variable when it is set to an absolute path (the XDG rule: relative values are ignored).
std::optional<std::string> absolute_env(const char* name) {
  const char* value = std::getenv(name);
  // An empty value fails the same test, as its first character is the terminating zero.
  if (!value || value[0] != '/') return std::nullopt;
  return std::string(value);
}

// HOME is the only source; the user database is not consulted, so a process started without HOME
// gets the error.
std::expected<std::string, std::string> home() {
  if (auto value = absolute_env("HOME")) return *value;
  return Error("the home directory is not known (HOME is not set to an absolute path)");
}

// A usable variable wins and needs no HOME. With HOME=/home/u and XDG_CONFIG_HOME unset or
// relative, the fallback ".config" gives /home/u/.config.
std::expected<std::string, std::string> base_dir(const char* variable, std::string_view fallback) {
  if (auto value = absolute_env(variable)) return *value;
  auto h = home();
  if (!h) return h;
  return *h + "/" + std::string(fallback);
}

// One entry of user-dirs.dirs: XDG_DOCUMENTS_DIR="$HOME/Documents". nullopt when the file or
// the entry is missing or the value is neither "$HOME/..." nor absolute.
std::optional<std::string> user_dirs_entry(std::string_view key, const std::string& home_dir) {
  auto config = base_dir("XDG_CONFIG_HOME", ".config");
  if (!config) return std::nullopt;
  // A file that cannot be opened makes the first getline fail, so the function ends with nullopt
  // and the caller uses its fallback.
  std::ifstream file(*config + "/user-dirs.dirs");
  std::string line;
  while (std::getline(file, line)) {
    std::string_view text(line);
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    // The "=" must follow the key directly, so a longer name that merely begins with the key is
    // passed over. Comment lines starting with "#" fail the prefix test.
    if (!text.starts_with(key) || text.size() <= key.size() || text[key.size()] != '=') continue;
    text.remove_prefix(key.size() + 1);
    if (text.size() < 2 || text.front() != '"') continue;
    // Starts after the opening quote. For "$HOME/Music" in quotes the closing one is at 12, so the
    // inner text is the 11 characters from 1 on. Whatever follows the closing quote is ignored.
    const std::size_t close = text.find('"', 1);
    if (close == std::string_view::npos) continue;
    std::string value;
    std::string_view inner = text.substr(1, close - 1);
    if (inner.starts_with("$HOME")) {
      inner.remove_prefix(5);
      // After the five characters of $HOME only a slash or the end may come: $HOME/Music gives
      // /home/u/Music and $HOME alone gives /home/u, but $HOMEDIR/x is skipped.
      if (!inner.empty() && inner.front() != '/') continue;
      value = home_dir + std::string(inner);
    } else if (inner.starts_with("/")) {
      value = std::string(inner);
    } else {
      continue;
    }
    while (value.size() > 1 && value.back() == '/') value.pop_back();
    // Trailing slashes are gone by now, except that a lone "/" is kept. The first usable entry
    // ends the search; unusable ones were skipped.
    return value;
  }
  return std::nullopt;
}

// HOME is needed even when the entry is an absolute path, because it is resolved before the file
// is read.
std::expected<std::string, std::string> user_dir(std::string_view key, std::string_view fallback) {
  auto h = home();
  if (!h) return h;
  if (auto entry = user_dirs_entry(key, *h)) return *entry;
  return *h + "/" + std::string(fallback);
}

// Passes an error through untouched, so calls can be nested without a check in between.
std::expected<std::string, std::string> below(std::expected<std::string, std::string> dir,
                                              std::string_view name) {
  if (!dir) return dir;
  return *dir + "/" + std::string(name);
}

// Must list the same names as the comparisons in user_directory: a name missing here is reported
// as unknown by is_directory_name although it resolves.
constexpr std::array<std::string_view, 23> kNames{
    "home",      "desktop",  "document",     "download", "audio",      "picture",
    "public",    "template", "video",        "config",   "data",       "localData",
    "cache",     "state",    "runtime",      "font",     "executable", "temp",
    "appConfig", "appData",  "appLocalData", "appCache", "appLog"};

}  // namespace

bool is_directory_name(std::string_view name) {
  for (auto known : kNames)
    if (known == name) return true;
  return false;
}

std::expected<std::string, std::string> user_directory(std::string_view name,
                                                       std::string_view identifier) {
  if (name == "home") return home();
  if (name == "desktop") return user_dir("XDG_DESKTOP_DIR", "Desktop");
  if (name == "document") return user_dir("XDG_DOCUMENTS_DIR", "Documents");
  if (name == "download") return user_dir("XDG_DOWNLOAD_DIR", "Downloads");
  if (name == "audio") return user_dir("XDG_MUSIC_DIR", "Music");
  if (name == "picture") return user_dir("XDG_PICTURES_DIR", "Pictures");
  if (name == "public") return user_dir("XDG_PUBLICSHARE_DIR", "Public");
  if (name == "template") return user_dir("XDG_TEMPLATES_DIR", "Templates");
  if (name == "video") return user_dir("XDG_VIDEOS_DIR", "Videos");
  if (name == "config") return base_dir("XDG_CONFIG_HOME", ".config");
  // Both names lead to the same directory here, and so do appData and appLocalData below.
  if (name == "data" || name == "localData") return base_dir("XDG_DATA_HOME", ".local/share");
  if (name == "cache") return base_dir("XDG_CACHE_HOME", ".cache");
  if (name == "state") return base_dir("XDG_STATE_HOME", ".local/state");
  if (name == "font") return below(base_dir("XDG_DATA_HOME", ".local/share"), "fonts");
  if (name == "executable") return below(home(), ".local/bin");
  // Has no fallback under the home directory, unlike the other base directories.
  if (name == "runtime") {
    if (auto value = absolute_env("XDG_RUNTIME_DIR")) return *value;
    return Error("the runtime directory is not known (XDG_RUNTIME_DIR is not set)");
  }
  if (name == "temp") return absolute_env("TMPDIR").value_or("/tmp");
  // Has to come before the app* names: an empty identifier would otherwise yield the user's shared
  // directory itself, such as /home/u/.config/.
  if (identifier.empty() && name.starts_with("app"))
    return Error("the application has no identifier to name its directories after");
  if (name == "appConfig") return below(base_dir("XDG_CONFIG_HOME", ".config"), identifier);
  if (name == "appData" || name == "appLocalData")
    return below(base_dir("XDG_DATA_HOME", ".local/share"), identifier);
  if (name == "appCache") return below(base_dir("XDG_CACHE_HOME", ".cache"), identifier);
  // With the identifier org.example.notes and no XDG_DATA_HOME this gives
  // /home/u/.local/share/org.example.notes/logs.
  if (name == "appLog")
    return below(below(base_dir("XDG_DATA_HOME", ".local/share"), identifier), "logs");
  return Error("unknown directory \"" + std::string(name) + "\"");
}

}  // namespace webshell::modules
