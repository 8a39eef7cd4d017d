#include "webshell/win/web_view_environment.h"

#include <windows.h>

#include <WebView2.h>

#include <type_traits>

#include "win/loader_win.h"
#include "win/text_win.h"

namespace webshell::win {
namespace {

// The interfaces the backend builds on, as the SDK's header declares them: the environment
// options that carry the two custom schemes, and the request that the call scheme reads.
static_assert(std::is_abstract_v<ICoreWebView2EnvironmentOptions4>);
static_assert(std::is_base_of_v<IUnknown, ICoreWebView2WebResourceRequest>);

// The loader's entries, with the SDK's own declarations as their types.
using GetVersion = decltype(&GetAvailableCoreWebView2BrowserVersionString);
using CreateEnvironment = decltype(&CreateCoreWebView2EnvironmentWithOptions);

struct Loaded {
  HMODULE loader;
  DWORD error;
};

// The program's folder and System32 only: a loader planted in the current folder or on PATH
// is never taken. Loaded once; the error code is read straight after the load.
const Loaded& loaded() {
  static const Loaded once = [] {
    const std::wstring name(kLoaderFileName);
    const HMODULE module = LoadLibraryExW(
        name.c_str(), nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    return Loaded{module, module ? 0 : GetLastError()};
  }();
  return once;
}

template <typename Entry>
std::expected<Entry, std::string> loader_entry(const char* name) {
  const auto [loader, load_error] = loaded();
  if (!loader)
    return std::unexpected(
        "WebView2Loader.dll is missing beside the program: " + system_message(load_error) +
        " (os error " + std::to_string(load_error) + ")");
  const auto entry = reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(loader, name)));
  if (!entry)
    return std::unexpected("WebView2Loader.dll is not the WebView2 loader: " +
                           system_message(GetLastError()));
  return entry;
}

}  // namespace

std::expected<std::string, std::string> web_view_runtime_version() {
  const auto get_version = loader_entry<GetVersion>("GetAvailableCoreWebView2BrowserVersionString");
  if (!get_version) return std::unexpected(get_version.error());
  LPWSTR version = nullptr;
  const HRESULT result = (*get_version)(nullptr, &version);
  if (FAILED(result) || !version) {
    if (version) CoTaskMemFree(version);
    return std::unexpected("the WebView2 runtime is not installed: " + hresult_text(result));
  }
  std::string text = utf8(version);
  CoTaskMemFree(version);
  return text;
}

std::expected<void, std::string> start_environment_creation(
    const std::filesystem::path& user_data_folder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) {
  const auto create = loader_entry<CreateEnvironment>("CreateCoreWebView2EnvironmentWithOptions");
  if (!create) return std::unexpected(create.error());
  const HRESULT result = (*create)(nullptr, user_data_folder.wstring().c_str(), options, done);
  if (FAILED(result))
    return std::unexpected("cannot create the web view's environment: " + hresult_text(result));
  return {};
}

}  // namespace webshell::win
