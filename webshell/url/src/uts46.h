// The UTS #46 step of domain to ASCII, behind one function so that each platform can bring
// its own Unicode tables: ICU (idna_icu.cpp) or the system's IdnToAscii on Windows
// (win/idna_windows.cpp). Pure; any thread.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "webshell/url/url.h"

namespace webshell::url::detail {

// ToASCII of `domain` (UTF-8) with the URL Standard's options; `be_strict` turns
// UseSTD3ASCIIRules, CheckHyphens and VerifyDnsLength on. The result still has to pass the
// forbidden domain code point check. Fails with "invalid domain".
std::expected<std::string, ParseError> uts46_to_ascii(std::string_view domain, bool be_strict);

// ToUnicode of one label (UTF-8) with the URL Standard's options, or nullopt when UTS #46
// reports any error for it (an invalid "xn--" label, a disallowed code point).
std::optional<std::string> uts46_label_to_unicode(std::string_view label);

// Whether `cp`, or what UTS #46 maps it to, may have the bidi class R, AL or AN (a superset:
// whole blocks are taken). Decides which labels take part in the bidi rule's domain-wide half.
bool may_map_to_bidi(char32_t cp);

}  // namespace webshell::url::detail
