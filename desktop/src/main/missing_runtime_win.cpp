/*
 * Tells whether standard error reaches anything, and words and shows the error box for a WebView2
 * runtime that could not be used; the text is put together as UTF-8 and converted to UTF-16 in one
 * step at the end.
 */
#include "missing_runtime.h"

#include <windows.h>

#include <string>

#include "shell_config.h"
#include "windows_text.h"

namespace orlix {
namespace {

// Microsoft's download page of the runtime (the Evergreen bootstrapper and installers).
constexpr std::string_view kRuntimePage = "https://go.microsoft.com/fwlink/p/?LinkId=2124703";

}  // namespace

bool standard_error_goes_nowhere(void* standard_error) {
  if (standard_error == nullptr || standard_error == INVALID_HANDLE_VALUE) return true;
  // GetFileType answers FILE_TYPE_UNKNOWN both when it fails and for a valid handle of unknown
  // type. Only the last error tells these apart, so a stale value from an earlier call has to be
  // cleared first.
  SetLastError(NO_ERROR);
  return GetFileType(standard_error) == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR;
}

std::wstring missing_runtime_text(std::string_view reason) {
  const std::string name(kProductName);
  // The loader is part of the installation: without it, installing the program again helps.
  if (reason.starts_with("WebView2Loader.dll"))
    return wide_from_utf8(name + " cannot start: a file of its installation is missing. Install " +
                          name + " again.\n\nDetails: " + std::string(reason));
  return wide_from_utf8(name +
                        " needs the Microsoft Edge WebView2 Runtime, which is not "
                        "installed on this computer.\n\nInstall the Evergreen runtime from " +
                        std::string(kRuntimePage) + " (Microsoft's download page), then start " +
                        name + " again.\n\nDetails: " + std::string(reason));
}

void show_missing_runtime_box(std::string_view reason) {
  const std::wstring title = wide_from_utf8(kProductName);
  // The temporary wide string lives until this full expression ends, so its c_str() stays valid
  // while the box is open.
  MessageBoxW(nullptr, missing_runtime_text(reason).c_str(), title.c_str(),
              MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace orlix
