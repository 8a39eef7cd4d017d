// The UTS #46 step of domain to ASCII, behind one function so that each platform can bring
// its own Unicode tables: ICU (idna_icu.cpp) or the system's IdnToAscii on Windows
// (win/idna_windows.cpp). Pure; any thread.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "webshell/url/url.h"

namespace webshell::url::detail {

// ToASCII of `domain` (UTF-8) with the URL Standard's options; `be_strict` turns
// UseSTD3ASCIIRules, CheckHyphens and VerifyDnsLength on. The result still has to pass the
// forbidden domain code point check. Fails with "invalid domain".
std::expected<std::string, ParseError> uts46_to_ascii(std::string_view domain, bool be_strict);

}  // namespace webshell::url::detail
