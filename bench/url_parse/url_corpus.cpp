// The benchmarks' URL sets.
#include "url_corpus.h"

#include <simdjson.h>

#include <random>

#include "wpt_data.h"

namespace url_bench {

using webshell::url::parse;

// The wpt inputs, with their bases parsed beforehand.
std::vector<Case> load_wpt_inputs() {
  const std::string text = url_test::load_wpt_json("urltestdata.json");
  std::vector<Case> out;
  // The parser owns the memory behind `root` and the elements taken from it, so it has to outlive
  // the loop below.
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  // Text that is not valid JSON gives an empty set, not an error, so callers test for empty before
  // they index into the set or divide by its size.
  if (parser.parse(text).get(root) != simdjson::SUCCESS) return out;
  for (const auto entry : root.get_array()) {
    if (!entry.is_object()) continue;
    Case c;
    c.input = std::string(entry["input"].get_string().value());
    // A base that is absent, null or itself unparsable leaves c.base empty; the case is kept and
    // later parsed without a base.
    if (const auto b = entry["base"]; b.is_string()) {
      auto base = parse(b.get_string().value());
      if (base) c.base = std::move(*base);
    }
    out.push_back(std::move(c));
  }
  return out;
}

std::vector<std::string> generate_https_urls(std::size_t count) {
  static constexpr const char* kSubdomains[] = {"www",  "app",  "api",    "cdn", "docs",
                                                "mail", "shop", "static", "m",   "blog"};
  static constexpr const char* kDomains[] = {"example",    "orbit-writing", "northwind", "contoso",
                                             "lighthouse", "paper-trail",   "acme",      "bluefin",
                                             "quill",      "harbor"};
  static constexpr const char* kTlds[] = {"com", "org", "net", "io", "de", "co.uk", "dev"};
  static constexpr const char* kWords[] = {
      "users", "articles", "2024",      "drafts",     "search", "settings", "images",   "v1",
      "v2",    "projects", "chapter-7", "index.html", "assets", "edit",     "comments", "share"};
  static constexpr const char* kKeys[] = {"q",          "page", "sort", "lang",
                                          "utm_source", "id",   "ref",  "view"};
  static constexpr const char* kValues[] = {"1",     "42",          "desc", "en-GB", "newsletter",
                                            "a%20b", "summer+sale", "grid", "7f3a9c"};
  // The whole set follows from this seed and the order of the draws: adding, removing or
  // reordering one pick() or chance() changes the URLs after it, and timings from before and after
  // no longer compare. The C++ standard fixes the engine's sequence but not the distributions'
  // results, so another standard library may give another set.
  std::mt19937 rng(20240601);
  auto pick = [&rng](const auto& list) {
    return list[std::uniform_int_distribution<std::size_t>(0, std::size(list) - 1)(rng)];
  };
  auto chance = [&rng](int percent) {
    // The draw is one of 0 to 99, so chance(70) holds for 0 to 69, 70 values in 100.
    return std::uniform_int_distribution<int>(0, 99)(rng) < percent;
  };
  std::vector<std::string> out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::string url = "https://";
    if (chance(70)) {
      url += pick(kSubdomains);
      url += '.';
    }
    url += pick(kDomains);
    url += '.';
    url += pick(kTlds);
    if (chance(5)) url += ":8443";
    const int segments = std::uniform_int_distribution<int>(0, 4)(rng);
    for (int s = 0; s < segments; ++s) {
      url += '/';
      if (chance(20)) {
        url += std::to_string(std::uniform_int_distribution<int>(1, 999999)(rng));
      } else {
        url += pick(kWords);
      }
    }
    if (segments == 0 || chance(30)) url += '/';
    if (chance(45)) {
      const int params = std::uniform_int_distribution<int>(1, 4)(rng);
      for (int p = 0; p < params; ++p) {
        url += p == 0 ? '?' : '&';
        url += pick(kKeys);
        url += '=';
        url += pick(kValues);
      }
    }
    if (chance(10)) url += "#section-2";
    out.push_back(std::move(url));
  }
  return out;
}

std::vector<std::string> generate_mixed_urls(std::size_t count) {
  // "b\xC3\xBC" and "cher.de" are two literals because a hex escape takes every hex digit that
  // follows it: joined, the c would be read as part of \xBC.
  static constexpr const char* kHosts[] = {
      "example.com", "WWW.Example.ORG", "shop.example.co.uk", "xn--bcher-kva.de",
      "b\xC3\xBC" "cher.de", "\xE4\xBE\x8B\xE3\x81\x88.jp", "m\xC3\xBCnchen.example",
      "192.168.0.1", "10.0.0.254", "0x7f.1", "[2001:db8::1]", "[::1]", "[2001:DB8:0:0:8:800:200C:417A]",
      "localhost", "api.example.io", "caf\xC3\xA9.example.fr"};
  // pick() is uniform, so repeats act as weights: https holds three of the six places and comes up
  // half the time, the others one time in six each.
  static constexpr const char* kSchemes[] = {"https", "http", "https", "https", "wss", "ftp"};
  static constexpr const char* kSegments[] = {
      "index.html", "a%20b", "%E2%82%AC", "caf\xC3\xA9", "v1", "search", "..", ".",
      "2024-06-01", "images", "weird%2Fslash", "space here", "{id}", "~user", "a|b"};
  static constexpr const char* kWords[] = {"alpha", "beta", "%26", "x+y", "caf%C3%A9", "q w",
                                           "1", "true", "%E4%BE%8B", "\xC3\xA9t\xC3\xA9"};
  static constexpr const char* kFiles[] = {
      "file:///home/user/docs/report.pdf", "file:///C:/Users/Public/a%20b.txt",
      "file://server/share/dir/file.txt", "file:///tmp/x/../y/./z", "file:C:/windows/system32",
      "file:///usr/share/doc/README"};
  static constexpr const char* kOther[] = {"mailto:someone@example.com?subject=Hello%20there",
                                           "data:text/plain;base64,SGVsbG8=",
                                           "blob:https://example.com/1b2c3d",
                                           "urn:isbn:0451450523",
                                           "git+ssh://git@example.com:22/repo.git",
                                           "javascript:void(0)"};
  std::mt19937 rng(20240602);
  auto pick = [&rng](const auto& list) {
    return list[std::uniform_int_distribution<std::size_t>(0, std::size(list) - 1)(rng)];
  };
  auto chance = [&rng](int percent) {
    return std::uniform_int_distribution<int>(0, 99)(rng) < percent;
  };
  std::vector<std::string> out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    // The two fixed lists are drawn in turn, so the 6 applies to what the 12 leaves: about 12%
    // file URLs, 5.3% from kOther and 82.7% assembled below.
    if (chance(12)) {
      out.emplace_back(pick(kFiles));
      continue;
    }
    if (chance(6)) {
      out.emplace_back(pick(kOther));
      continue;
    }
    std::string url = pick(kSchemes);
    url += "://";
    if (chance(10)) url += chance(50) ? "user:p%40ss@" : "me@";
    url += pick(kHosts);
    if (chance(15)) url += ":" + std::to_string(std::uniform_int_distribution<int>(1, 65535)(rng));
    const int segments = std::uniform_int_distribution<int>(0, 6)(rng);
    for (int s = 0; s < segments; ++s) {
      url += '/';
      url += pick(kSegments);
    }
    if (chance(50)) {
      // Half of the assembled URLs have a query and a fifth of those carry 10 to 40 parameters, so
      // about one in ten is long. The keys count up from k0, so none repeats within a URL.
      const int params = chance(20) ? std::uniform_int_distribution<int>(10, 40)(rng)
                                    : std::uniform_int_distribution<int>(1, 4)(rng);
      for (int p = 0; p < params; ++p) {
        url += p == 0 ? '?' : '&';
        url += "k";
        url += std::to_string(p);
        url += '=';
        url += pick(kWords);
      }
    }
    if (chance(15)) url += chance(50) ? "#top" : "#sec%20tion-\xC3\xA9";
    out.push_back(std::move(url));
  }
  return out;
}

std::vector<Case> dataset(const std::string& name) {
  if (name == "wpt") return load_wpt_inputs();
  std::vector<Case> out;
  // Names other than "wpt" and "https" give the mixed set, with no error. The loop keeps the
  // temporary vector alive until it ends, so its strings can be moved into the cases.
  for (auto& url : name == "https" ? generate_https_urls(10000) : generate_mixed_urls(10000)) {
    out.push_back({std::move(url), std::nullopt});
  }
  return out;
}

}  // namespace url_bench
