// The shortcuts of the parser against its full reading. The plain-path shortcut of special
// URLs: a path without "\" serialises the same under a special and a non-special scheme, so
// random paths of the bytes that matter (dots, "%2e", bytes to encode, "?" and "#") must agree.
// The common-shape writer (lower-case special scheme, plain host or IPv4 address) and the
// authority it hands on to the state machine: an upper-case scheme takes the state machine from
// the start instead, so both spellings must give the same URL in every getter.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "webshell/url/url.h"

namespace {

TEST(UrlPath, PlainPathsMatchTheSegmentReading) {
  const std::string pieces[] = {"a", "b.c", ".", "..", "%2e",   "%2E", ".%2e",
                                "%", "%41", "/", "/",  "/",     " ",   "\xC3\xA9",
                                "^", "{",   "?", "#",  "x%2ey", ".a"};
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

TEST(UrlPath, CommonShapeMatchesTheStateMachine) {
  const std::string authorities[] = {
      "h",     "H.Example", "h:443",      "h:8443", "h:0", "h:65536", "h:",
      "h:1a",  "1.2.3.4",   "0x7f.1",     "h.1",    "u@h", ":@h",     "u:p@h",
      "[::1]", "h%41",      "\xC3\xA9.x", "h^x",    "",    "h.",      "xn--bcher-kva.de",
      "1",     "0X7F.1",    "1.2.3.4.",   "256.1",  "1.2.3.4.5", "u@1.2",  "h:99999",
      "\\h",  "/u@h",      "//h:1"};
  const std::string pieces[] = {"a", ".",        "..", "%2e", "/", "/",     "\\",
                                " ", "\xC3\xA9", "{",  "?",   "#", "q=1&r", "%41"};
  std::mt19937 rng(12);
  const auto pick = [&rng](const auto& list) {
    return list[std::uniform_int_distribution<std::size_t>(0, std::size(list) - 1)(rng)];
  };
  // Against a base of the same scheme as the input or of another one.
  const auto base = webshell::url::parse("https://base.example/d/e?q");
  for (int round = 0; round < 5000; ++round) {
    std::string rest = pick(authorities);
    const int n = std::uniform_int_distribution<int>(0, 6)(rng);
    for (int i = 0; i < n; ++i) rest += pick(pieces);
    for (const std::string scheme : {"https", "ws", "ftp"}) {
      std::string lower = scheme;
      lower += "://";
      lower += rest;
      std::string upper = lower;
      for (std::size_t i = 0; i < scheme.size(); ++i)
        upper[i] = static_cast<char>(upper[i] - 'a' + 'A');
      const auto common_based = webshell::url::parse(lower, &*base);
      const auto full_based = webshell::url::parse(upper, &*base);
      ASSERT_EQ(common_based.has_value(), full_based.has_value()) << scheme << "://" << rest;
      if (common_based) {
        EXPECT_EQ(common_based->href(), full_based->href());
      }
      const auto common = webshell::url::parse(lower);
      const auto full = webshell::url::parse(upper);
      ASSERT_EQ(common.has_value(), full.has_value()) << scheme << "://" << rest;
      if (!common) continue;
      EXPECT_EQ(common->href(), full->href());
      EXPECT_EQ(common->host(), full->host()) << common->href();
      EXPECT_EQ(common->port(), full->port()) << common->href();
      EXPECT_EQ(common->port_number(), full->port_number()) << common->href();
      EXPECT_EQ(common->username(), full->username()) << common->href();
      EXPECT_EQ(common->pathname(), full->pathname()) << common->href();
      EXPECT_EQ(common->search(), full->search()) << common->href();
      EXPECT_EQ(common->has_search(), full->has_search()) << common->href();
      EXPECT_EQ(common->hash(), full->hash()) << common->href();
      EXPECT_EQ(common->has_hash(), full->has_hash()) << common->href();
    }
  }
}

// Each thread parses with a scratch record of its own.
TEST(UrlPath, ThreadsParseApart) {
  const std::vector<std::string> inputs = {
      "https://a.example/x/../y?q#f", "foo://u:p@h:1/p?q", "file:///C:/dir/../f",
      "https://b/%2e/c/./d",          "mailto:x@y",        "http://[::1]:80/"};
  std::vector<std::string> expected;
  expected.reserve(inputs.size());
  for (const auto& input : inputs) expected.push_back(webshell::url::parse(input)->href());
  std::vector<std::thread> threads;
  threads.reserve(4);
  std::vector<int> mismatches(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 2000; ++round) {
        const std::size_t k = static_cast<std::size_t>(round + t) % inputs.size();
        if (webshell::url::parse(inputs[k])->href() != expected[k]) ++mismatches[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

}  // namespace
