/*
 * Turns the text, language and rate of a speak request into argument vectors, one string per
 * argument, with no shell quoting. The text cut and the blank test both walk the text with
 * next_scalar, which moves the position forward as it reads. The rate is clamped, scaled and
 * rounded to an integer before it becomes text.
 */
#include "speech_arguments.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "webshell/text.h"

namespace orlix {
namespace {

constexpr std::string_view kSpeechProgram = "spd-say";

// Round half away from zero, then convert with saturation; not-a-number gives 0.
std::int32_t saturating_round(float value) {
  if (std::isnan(value)) return 0;
  const float rounded = std::round(value);
  // 2^31 is exactly representable as a float; INT32_MAX is not.
  if (rounded >= 2147483648.0F) return std::numeric_limits<std::int32_t>::max();
  // -2^31 is itself a valid int32 value, so this bound is strict while the upper one is not.
  if (rounded < -2147483648.0F) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(rounded);
}

}  // namespace

std::string cut_to_scalar_values(std::string_view text, std::size_t limit) {
  std::string out;
  // A scalar value takes at most four bytes in UTF-8, so a limit of 400 never needs more than
  // 1600.
  out.reserve(std::min(text.size(), limit * 4));
  std::size_t pos = 0;
  for (std::size_t count = 0; count < limit && pos < text.size(); ++count)
    webshell::text::append_utf8(out, webshell::text::next_scalar(text, pos));
  return out;
}

bool is_unicode_white_space(char32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

bool is_blank(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (!is_unicode_white_space(webshell::text::next_scalar(text, pos))) return false;
  }
  return true;
}

std::int32_t rate_argument(float rate) {
  const float clamped = std::clamp(rate, 0.1F, 2.0F);  // not-a-number passes through
  // A rate of 1.5 gives 50, 0.1 gives -90, and 5.0 is first clamped to 2.0 and gives 100;
  // not-a-number ends as 0, normal speed.
  const float scaled = (clamped - 1.0F) * 100.0F;
  return std::clamp(saturating_round(scaled), -100, 100);
}

std::string language_argument(std::string_view lang) {
  // "en-US" gives "en". Without a separator the search answers npos and substr keeps everything; a
  // leading separator gives an empty string.
  return std::string(lang.substr(0, lang.find_first_of("-_")));
}

std::vector<std::string> speak_command(std::string_view spoken_text,
                                       const std::optional<std::string>& lang, float rate) {
  std::vector<std::string> argv{std::string(kSpeechProgram), "-r",
                                std::to_string(rate_argument(rate))};
  if (lang) {
    argv.emplace_back("-l");
    argv.push_back(language_argument(*lang));
  }
  // Ends the options, so a text that starts with "-" is spoken and not read as a flag.
  argv.emplace_back("--");
  argv.emplace_back(spoken_text);
  return argv;
}

std::vector<std::string> cancel_command() { return {std::string(kSpeechProgram), "-C"}; }

std::vector<std::string> probe_command() { return {"which", std::string(kSpeechProgram)}; }

}  // namespace orlix
