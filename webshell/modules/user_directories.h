// The well-known directories of the user and of the application, in their XDG Base Directory
// and xdg-user-dirs forms, read from the environment and ~/.config/user-dirs.dirs each time
// they are asked for (nothing is created). UI thread: reads the process environment.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace webshell::modules {

// `name` is one of: home, desktop, document, download, audio, picture, public, template, video,
// config, data, localData, cache, state, runtime, font, executable, temp, appConfig, appData,
// appLocalData, appCache, appLog. The app* directories are the user directory named after
// `identifier` (appLog: local data/identifier/logs). Fails with a text for an unknown name or
// when the directory cannot be known (no HOME, no XDG_RUNTIME_DIR).
std::expected<std::string, std::string> user_directory(std::string_view name,
                                                       std::string_view identifier);

// Whether `name` is one of the names above.
bool is_directory_name(std::string_view name);

}  // namespace webshell::modules
