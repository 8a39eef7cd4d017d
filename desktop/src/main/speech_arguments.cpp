#include "speech_arguments.h"

#include "lossy_utf8.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orlix {
namespace {

constexpr std::string_view kSpeechProgram = "spd-say";
constexpr char32_t kReplacement = 0xFFFD;

// Decodes one scalar value at text[pos] and advances pos. Ill-formed input gives U+FFFD and
// consumes the maximal subpart of a valid sequence (at least one byte), as Unicode's "best
// practice for U+FFFD substitution" counts them.
char32_t next_scalar_value(std::string_view text, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  std::size_t length = 0;
  char32_t cp = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // U+D800..U+DFFF are not scalar values
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    ++pos;
    return kReplacement;
  }
  ++pos;
  for (std::size_t i = 1; i < length; ++i) {
    if (pos >= text.size()) return kReplacement;
    const unsigned char next = byte(pos);
    if (next < low || next > high) return kReplacement;
    low = 0x80;
    high = 0xBF;
    cp = (cp << 6) | (next & 0x3F);
    ++pos;
  }
  return cp;
}

// Round half away from zero, then convert with saturation; not-a-number gives 0.
std::int32_t saturating_round(float value) {
  if (std::isnan(value)) return 0;
  const float rounded = std::round(value);
  // 2^31 is exactly representable as a float; INT32_MAX is not.
  if (rounded >= 2147483648.0F) return std::numeric_limits<std::int32_t>::max();
  if (rounded < -2147483648.0F) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(rounded);
}

}  // namespace

std::string cut_to_scalar_values(std::string_view text, std::size_t limit) {
  std::string out;
  out.reserve(std::min(text.size(), limit * 4));
  std::size_t pos = 0;
  for (std::size_t count = 0; count < limit && pos < text.size(); ++count)
    append_utf8(out, next_scalar_value(text, pos));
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
    if (!is_unicode_white_space(next_scalar_value(text, pos))) return false;
  }
  return true;
}

std::int32_t rate_argument(float rate) {
  const float clamped = std::clamp(rate, 0.1F, 2.0F);  // not-a-number passes through
  const float scaled = (clamped - 1.0F) * 100.0F;
  return std::clamp(saturating_round(scaled), -100, 100);
}

std::string language_argument(std::string_view lang) {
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
  argv.emplace_back("--");
  argv.emplace_back(spoken_text);
  return argv;
}

std::vector<std::string> cancel_command() { return {std::string(kSpeechProgram), "-C"}; }

std::vector<std::string> probe_command() { return {"which", std::string(kSpeechProgram)}; }

}  // namespace orlix
