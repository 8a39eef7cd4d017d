#include "webshell/win/web_view_environment.h"

namespace webshell::win {

std::expected<void, std::string> create_web_view_environment(
    const std::filesystem::path& /*user_data_folder*/) {
  return std::unexpected(std::string(kWebViewMissing));
}

}  // namespace webshell::win
