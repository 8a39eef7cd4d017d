/*
 * Converts text between UTF-8 and UTF-16 by calling the system twice, once to measure and once to
 * fill, and builds error texts on top of that. A failed conversion yields an empty string.
 */
#include "win/text_win.h"

#include <cstdio>

namespace webshell::win {

std::wstring wide(std::string_view text) {
  // A length of 0 is an error to MultiByteToWideChar, so empty text is answered here.
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  if (size <= 0) return {};
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), length, out.data(), size);
  return out;
}

std::string utf8(const wchar_t* text, int length) {
  if (!text || length == 0) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
  // With length -1 the count includes the terminator: L"ab" measures 3 bytes and ends as 2.
  if (length < 0) out.pop_back();  // the terminating U+0000
  return out;
}

std::string system_message(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text = length > 0 ? utf8(buffer, static_cast<int>(length)) : "unknown error";
  // The system allocated the buffer, so it is freed only after the text was copied; on failure it
  // is still null, which LocalFree accepts.
  LocalFree(buffer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.pop_back();
  return text;
}

std::string hresult_text(HRESULT result) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
  return system_message(static_cast<DWORD>(result)) + " (" + code + ")";
}

}  // namespace webshell::win
