/*
 * Checks SemVer::parse from both sides: accepted texts must give the expected fields and write
 * back unchanged, and malformed ones must come back as errors.
 */
#include <gtest/gtest.h>

#include "webshell/semver.h"

namespace webshell {
namespace {

TEST(SemVer, ParsesAndWritesBackValidVersions) {
  struct Case {
    std::string_view text;
    SemVer version;
  };
  // Only the first hyphen after the numbers starts the pre-release, so "x-y-z.--" is kept whole,
  // and a hyphen after the plus belongs to the build. Build parts such as 001 may have leading
  // zeros, which a numeric pre-release part may not.
  const Case cases[] = {
      {"1.0.0", {1, 0, 0, "", ""}},
      {"0.0.0", {0, 0, 0, "", ""}},
      {"10.20.30", {10, 20, 30, "", ""}},
      {"1.2.3-alpha.1+build.5", {1, 2, 3, "alpha.1", "build.5"}},
      {"1.0.0-0.3.7", {1, 0, 0, "0.3.7", ""}},
      {"1.0.0-x-y-z.--", {1, 0, 0, "x-y-z.--", ""}},
      {"1.0.0-0a.00a", {1, 0, 0, "0a.00a", ""}},  // alphanumeric: leading zeros allowed
      {"1.0.0+001.exp-sha", {1, 0, 0, "", "001.exp-sha"}},
      {"18446744073709551615.0.0", {18446744073709551615ULL, 0, 0, "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    auto parsed = SemVer::parse(c.text);
    // The message is evaluated only when the check fails, which is when there is an error to read.
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    EXPECT_EQ(*parsed, c.version);
    EXPECT_EQ(parsed->to_string(), c.text);
  }
}

TEST(SemVer, RejectsWhatTheRulesForbid) {
  // The entries cover missing or extra parts, leading zeros, empty identifiers, characters outside
  // the allowed set, and surrounding spaces. 18446744073709551616 is 2^64, one more than the
  // largest number accepted above, and must be refused rather than wrap to 0.
  for (std::string_view text : {"",
                                "1",
                                "1.0",
                                "1.0.0.0",
                                "01.0.0",
                                "1.01.0",
                                "1.0.00",
                                "1.0.0-01",
                                "1.0.0-",
                                "1.0.0+",
                                "1.0.0-a..b",
                                "1.0.0-a.",
                                "1.0.0+a_b",
                                "1.0.0-a+b+c",
                                "v1.0.0",
                                " 1.0.0",
                                "1.0.0 ",
                                "1..0",
                                "1.-1.0",
                                "+1.0.0",
                                "18446744073709551616.0.0",
                                "1.0.0-\xC3\xA9"}) {
    SCOPED_TRACE(std::string(text));
    auto parsed = SemVer::parse(text);
    // to_string runs only if the text was wrongly accepted, so a parsed version exists at that
    // point.
    EXPECT_FALSE(parsed.has_value()) << parsed->to_string();
  }
}

}  // namespace
}  // namespace webshell
