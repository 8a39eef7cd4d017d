// The folder where the web view keeps its profile (cookies, storage, cache): the user's local
// application data folder, then a folder named after the application identifier. Computed
// only: nothing is created. Any thread.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace webshell::win {

// `identifier` becomes one folder name: it must be non-empty printable ASCII without any of
// \ / : * ? " < > |, and neither "." nor "..". Fails with a text that says why, or with the
// system's text when the local application data folder is unknown.
std::expected<std::filesystem::path, std::string> profile_folder(std::string_view identifier);

}  // namespace webshell::win
