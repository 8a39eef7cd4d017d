#include "webshell/win/web_view_environment.h"

#include <windows.h>

#include <WebView2.h>

#include <type_traits>

namespace webshell::win {

// The interfaces the backend builds on, as the SDK's header declares them: the environment
// options that carry the two custom schemes, and the request that the call scheme reads.
static_assert(std::is_abstract_v<ICoreWebView2EnvironmentOptions4>);
static_assert(std::is_base_of_v<IUnknown, ICoreWebView2WebResourceRequest>);

std::expected<void, std::string> create_web_view_environment(
    const std::filesystem::path& /*user_data_folder*/) {
  return std::unexpected(std::string(kWebViewMissing));
}

}  // namespace webshell::win
