// Punycode (RFC 3492) decoding of one domain label's part after "xn--". Pure; any thread.
// The Windows IDNA step uses it to check "xn--" labels as UTS #46 does (idna_windows.cpp).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace webshell::url::detail {

// The code points that `encoded` stands for, or nullopt when it is not valid Punycode
// (a character outside the basic set, a digit sequence that overflows or ends early, or a code
// point beyond U+10FFFF or in the surrogate range).
std::optional<std::u32string> punycode_decode(std::string_view encoded);

}  // namespace webshell::url::detail
