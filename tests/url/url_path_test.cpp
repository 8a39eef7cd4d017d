// The plain-path shortcut of special URLs against the segment-by-segment reading: a path
// without "\" serialises the same under a special and a non-special scheme, so random paths
// of the bytes that matter (dots, "%2e", bytes to encode, "?" and "#") must agree.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "webshell/url/url.h"

namespace {

TEST(UrlPath, PlainPathsMatchTheSegmentReading) {
  const std::string pieces[] = {"a", "b.c", ".", "..", "%2e", "%2E", ".%2e", "%", "%41", "/",
                                "/", "/", " ", "\xC3\xA9", "^", "{", "?", "#", "x%2ey", ".a"};
  std::mt19937 rng(11);
  for (int round = 0; round < 5000; ++round) {
    std::string path;
    const int n = std::uniform_int_distribution<int>(0, 8)(rng);
    for (int i = 0; i < n; ++i) {
      path += pieces[std::uniform_int_distribution<std::size_t>(0, std::size(pieces) - 1)(rng)];
    }
    const auto special = webshell::url::parse("https://h/" + path);
    const auto other = webshell::url::parse("foo://h/" + path);
    ASSERT_TRUE(special.has_value() && other.has_value()) << path;
    EXPECT_EQ(special->pathname(), other->pathname()) << path;
    EXPECT_EQ(special->search(), other->search()) << path;
    EXPECT_EQ(special->hash(), other->hash()) << path;
    // A path-relative reference, resolved against a path of the same bytes.
    const auto relative = webshell::url::parse("x/" + path, &*special);
    const auto relative_other = webshell::url::parse("x/" + path, &*other);
    ASSERT_EQ(relative.has_value(), relative_other.has_value()) << path;
    if (relative) {
      EXPECT_EQ(relative->pathname(), relative_other->pathname()) << path;
    }
  }
}

}  // namespace
