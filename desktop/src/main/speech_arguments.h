// The values that one speak request derives from the page's arguments: the cut text, the
// white-space test, the rate and language arguments and the argument vectors of spd-say.
// Pure functions of their inputs; callable from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orlix {

// The longest text handed to the speech program, in Unicode scalar values.
inline constexpr std::size_t kSpokenTextLimit = 400;

// The first `limit` scalar values of `text`, cut only between characters. A byte sequence that
// is not well-formed UTF-8 (a lone surrogate, a stray continuation byte, a truncated sequence)
// reads as one U+FFFD for each maximal ill-formed subpart, so the result is always valid UTF-8.
std::string cut_to_scalar_values(std::string_view text, std::size_t limit);

// Whether `cp` is in the Unicode White_Space set.
bool is_unicode_white_space(char32_t cp);

// Whether `text` (valid UTF-8) is empty or holds nothing but Unicode White_Space characters.
bool is_blank(std::string_view text);

// The rate argument of spd-say for a rate where 1.0 is normal speed: -90 to 100.
std::int32_t rate_argument(float rate);

// The part of `lang` before its first "-" or "_" (all of it when it holds neither).
std::string language_argument(std::string_view lang);

// spd-say -r <rate> [-l <language>] -- <text>
std::vector<std::string> speak_command(std::string_view spoken_text,
                                       const std::optional<std::string>& lang, float rate);

// spd-say -C
std::vector<std::string> cancel_command();

// which spd-say
std::vector<std::string> probe_command();

}  // namespace orlix
