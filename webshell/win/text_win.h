// Text at the Windows API's edge: UTF-8 to UTF-16 and back, and the system's words for an
// error code or HRESULT. Pure functions; any thread.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace webshell::win {

// Invalid UTF-8 becomes U+FFFD, as MultiByteToWideChar makes it.
std::wstring wide(std::string_view text);
// `length` UTF-16 units of `text`, or up to its U+0000 when -1. Lone surrogates become U+FFFD.
std::string utf8(const wchar_t* text, int length = -1);
inline std::string utf8(std::wstring_view text) {
  return utf8(text.data(), static_cast<int>(text.size()));
}
// The system's message for a Win32 error code or an HRESULT, without its line end.
std::string system_message(DWORD code);
// "<the system's message> (0x8007xxxx)".
std::string hresult_text(HRESULT result);

}  // namespace webshell::win
