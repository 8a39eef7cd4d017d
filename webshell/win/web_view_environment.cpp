#include "webshell/win/web_view_environment.h"

#include <windows.h>

#include <WebView2.h>

#include <cstdio>
#include <type_traits>

namespace webshell::win {
namespace {

// The interfaces the backend builds on, as the SDK's header declares them: the environment
// options that carry the two custom schemes, and the request that the call scheme reads.
static_assert(std::is_abstract_v<ICoreWebView2EnvironmentOptions4>);
static_assert(std::is_base_of_v<IUnknown, ICoreWebView2WebResourceRequest>);

// The loader's entry, with the SDK's own declaration as its type.
using GetVersion = decltype(&GetAvailableCoreWebView2BrowserVersionString);

std::string utf8(const wchar_t* text, int length = -1) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
  if (length < 0) out.pop_back();  // the terminating U+0000
  return out;
}

// The system's message for an error code (a Win32 code or an HRESULT), without its line end.
std::string system_message(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text = length > 0 ? utf8(buffer, static_cast<int>(length)) : "unknown error";
  LocalFree(buffer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.pop_back();
  return text;
}

}  // namespace

std::expected<std::string, std::string> web_view_runtime_version() {
  // The program's folder and System32 only: a loader planted in the current folder or on PATH
  // is never taken.
  struct Loaded {
    HMODULE loader;
    DWORD error;
  };
  static const Loaded loaded = [] {
    const std::wstring name(kLoaderFileName);
    const HMODULE module = LoadLibraryExW(
        name.c_str(), nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    return Loaded{module, module ? 0 : GetLastError()};
  }();
  const auto [loader, load_error] = loaded;
  if (!loader)
    return std::unexpected(
        "WebView2Loader.dll is missing beside the program: " + system_message(load_error) +
        " (os error " + std::to_string(load_error) + ")");
  const auto get_version = reinterpret_cast<GetVersion>(reinterpret_cast<void*>(
      GetProcAddress(loader, "GetAvailableCoreWebView2BrowserVersionString")));
  if (!get_version)
    return std::unexpected("WebView2Loader.dll is not the WebView2 loader: " +
                           system_message(GetLastError()));
  LPWSTR version = nullptr;
  const HRESULT result = get_version(nullptr, &version);
  if (FAILED(result) || !version) {
    if (version) CoTaskMemFree(version);
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
    return std::unexpected("the WebView2 runtime is not installed: " +
                           system_message(static_cast<DWORD>(result)) + " (" + code + ")");
  }
  std::string text = utf8(version);
  CoTaskMemFree(version);
  return text;
}

std::expected<void, std::string> create_web_view_environment(
    const std::filesystem::path& /*user_data_folder*/) {
  return std::unexpected(std::string(kWebViewMissing));
}

}  // namespace webshell::win
