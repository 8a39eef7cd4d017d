// Versions by Semantic Versioning 2.0.0 (core/semver.cpp). Pure value; any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace webshell {

// MAJOR.MINOR.PATCH[-PRE.RELEASE][+BUILD.METADATA]; parse refuses anything else, with a text
// that says why.
struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;     // without the leading "-"
  std::string build_metadata;  // without the leading "+"
  static std::expected<SemVer, std::string> parse(std::string_view text);
  std::string to_string() const;
  friend bool operator==(const SemVer&, const SemVer&) = default;
};

}  // namespace webshell
