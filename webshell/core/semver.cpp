// Versions by Semantic Versioning 2.0.0: MAJOR.MINOR.PATCH[-PRE.RELEASE][+BUILD.METADATA].
#include <charconv>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "webshell/semver.h"

namespace webshell {

namespace {

// Parses version text into its parts and writes it back. SemVer::parse cuts from the right: build
// metadata at the first plus, then the pre-release at the first dash, and the remainder must be
// three dot-separated numbers. check_identifiers vets the two optional parts and parse_number the
// numbers; the first failure ends the parse with a message naming the part.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}

// True for empty text as well, so both callers reject that beforehand.
bool all_digits(std::string_view s) {
  for (char c : s)
    if (!is_digit(c)) return false;
  return true;
}

// A numeric identifier: "0", or digits without a leading zero, within 64 bits.
std::expected<std::uint64_t, std::string> parse_number(std::string_view text,
                                                       std::string_view what) {
  if (text.empty()) return std::unexpected(std::string(what) + " version is empty");
  // from_chars would stop quietly at the first non-digit; with this check first, overflow is the
  // only failure left for it, which is why the last message can say "too large".
  if (!all_digits(text))
    return std::unexpected(std::string(what) + " version is not a number: \"" + std::string(text) +
                           "\"");
  // A lone "0" passes, "01" does not.
  if (text.size() > 1 && text.front() == '0')
    return std::unexpected(std::string(what) + " version has a leading zero");
  std::uint64_t value = 0;
  // 18446744073709551615 is the largest value accepted.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size())
    return std::unexpected(std::string(what) + " version is too large");
  return value;
}

// Dot-separated identifiers of [0-9A-Za-z-], none empty. In a pre-release, a numeric
// identifier must not have a leading zero; build metadata has no such rule.
std::expected<void, std::string> check_identifiers(std::string_view text, std::string_view what,
                                                   bool numeric_leading_zero_allowed) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = text.find('.', start);
    const std::string_view id =
        text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // Catches empty text, a leading or trailing dot and two dots in a row, since each leaves an
    // empty piece.
    if (id.empty()) return std::unexpected(std::string(what) + " has an empty identifier");
    for (char c : id) {
      if (!is_identifier_char(c))
        return std::unexpected(std::string(what) + " holds a character outside [0-9A-Za-z-]");
    }
    // In a pre-release "0" and "01a" pass, while "01" fails; the letter makes "01a" non-numeric.
    if (!numeric_leading_zero_allowed && id.size() > 1 && id.front() == '0' && all_digits(id))
      return std::unexpected(std::string(what) + " has a numeric identifier with a leading zero");
    if (dot == std::string_view::npos) return {};
    start = dot + 1;
  }
}

}  // namespace

std::expected<SemVer, std::string> SemVer::parse(std::string_view text) {
  SemVer version;
  std::string_view rest = text;

  // Build metadata goes first because it may contain dashes: in "1.2.3+a-b" the dash must not
  // start a pre-release. A second plus stays in the metadata and fails its character check.
  if (const std::size_t plus = rest.find('+'); plus != std::string_view::npos) {
    const std::string_view build = rest.substr(plus + 1);
    if (auto ok = check_identifiers(build, "build metadata", true); !ok)
      return std::unexpected(ok.error());
    version.build_metadata = std::string(build);
    rest = rest.substr(0, plus);
  }
  // The first "-" after the core starts the pre-release; later ones belong to it.
  if (const std::size_t dash = rest.find('-'); dash != std::string_view::npos) {
    // "1.0.0-x-y.1" gives the pre-release "x-y.1" and leaves "1.0.0".
    const std::string_view pre = rest.substr(dash + 1);
    if (auto ok = check_identifiers(pre, "pre-release", false); !ok)
      return std::unexpected(ok.error());
    version.pre_release = std::string(pre);
    rest = rest.substr(0, dash);
  }

  const std::size_t dot1 = rest.find('.');
  // When the first dot is missing, dot2 becomes npos too; searching from npos + 1 would wrap
  // around to the start of the text.
  const std::size_t dot2 = dot1 == std::string_view::npos ? dot1 : rest.find('.', dot1 + 1);
  if (dot1 == std::string_view::npos || dot2 == std::string_view::npos ||
      rest.find('.', dot2 + 1) != std::string_view::npos) {
    // The message quotes the whole input, not the remainder left after the cuts.
    std::string message = "\"";
    message.append(text).append("\" is not of the form MAJOR.MINOR.PATCH");
    return std::unexpected(std::move(message));
  }
  auto major = parse_number(rest.substr(0, dot1), "major");
  if (!major) return std::unexpected(major.error());
  auto minor = parse_number(rest.substr(dot1 + 1, dot2 - dot1 - 1), "minor");
  if (!minor) return std::unexpected(minor.error());
  auto patch = parse_number(rest.substr(dot2 + 1), "patch");
  if (!patch) return std::unexpected(patch.error());
  // The numbers are stored only once all three have parsed; failures return the error, never a
  // partly filled version.
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

std::string SemVer::to_string() const {
  std::string out =
      std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  // An empty string means the part is absent: parse refuses "1.2.3-" and "1.2.3+", so no bare
  // separator is lost, and accepted text is reproduced exactly.
  if (!pre_release.empty()) out += "-" + pre_release;
  if (!build_metadata.empty()) out += "+" + build_metadata;
  return out;
}

}  // namespace webshell
