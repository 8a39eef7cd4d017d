// Text conversions and system error texts for the Windows forms of the shell's system calls
// (*_win.cpp). Windows builds only; pure functions, any thread.
#pragma once

#include <string>
#include <string_view>

namespace orlix {

// UTF-16 of UTF-8 text; ill-formed parts become U+FFFD.
std::wstring wide_from_utf8(std::string_view text);
// UTF-8 of UTF-16 text; unpaired surrogates become U+FFFD.
std::string utf8_from_wide(std::wstring_view text);
// "<the system's message> (os error N)" for a GetLastError code, as system_error_text says it
// for an errno value.
std::string windows_error_text(unsigned long code);

}  // namespace orlix
