// ns per URL for the URL parser: over the urltestdata.json inputs (with their bases) and over
// 10,000 realistic https URLs generated here. Each iteration parses one URL, so the reported
// time is the time per URL.
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <random>
#include <string>
#include <vector>

#include "webshell/url/url.h"
#include "wpt_data.h"

namespace {

using webshell::url::parse;
using webshell::url::Url;

struct Case {
  std::string input;
  std::optional<Url> base;
};

// The wpt inputs, with their bases parsed beforehand.
std::vector<Case> load_wpt_inputs() {
  const std::string text = url_test::load_wpt_json("urltestdata.json");
  std::vector<Case> out;
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  if (parser.parse(text).get(root) != simdjson::SUCCESS) return out;
  for (const auto entry : root.get_array()) {
    if (!entry.is_object()) continue;
    Case c;
    c.input = std::string(entry["input"].get_string().value());
    if (const auto b = entry["base"]; b.is_string()) {
      auto base = parse(b.get_string().value());
      if (base) c.base = std::move(*base);
    }
    out.push_back(std::move(c));
  }
  return out;
}

// Realistic https URLs: sub-domains, registrable domains, paths of words and ids, queries of a
// few parameters, sometimes a port or a fragment. Fixed seed: the same corpus every run.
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
  std::mt19937 rng(20240601);
  auto pick = [&rng](const auto& list) {
    return list[std::uniform_int_distribution<std::size_t>(0, std::size(list) - 1)(rng)];
  };
  auto chance = [&rng](int percent) {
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

void BM_ParseUrlTestData(benchmark::State& state) {
  static const std::vector<Case> cases = load_wpt_inputs();
  if (cases.empty()) {
    state.SkipWithError("urltestdata.json not found or unreadable");
    return;
  }
  std::size_t i = 0;
  for (auto _ : state) {
    const Case& c = cases[i];
    auto url = parse(c.input, c.base ? &*c.base : nullptr);
    benchmark::DoNotOptimize(url);
    if (++i == cases.size()) i = 0;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_ParseUrlTestData)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ParseRealisticHttps(benchmark::State& state) {
  static const std::vector<std::string> urls = generate_https_urls(10000);
  std::size_t i = 0;
  for (auto _ : state) {
    auto url = parse(urls[i]);
    benchmark::DoNotOptimize(url);
    if (++i == urls.size()) i = 0;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_ParseRealisticHttps)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ParseAndSerialiseRealisticHttps(benchmark::State& state) {
  static const std::vector<std::string> urls = generate_https_urls(10000);
  std::size_t i = 0;
  for (auto _ : state) {
    auto url = parse(urls[i]);
    std::string href = url ? url->href() : std::string();
    benchmark::DoNotOptimize(href);
    if (++i == urls.size()) i = 0;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_ParseAndSerialiseRealisticHttps)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
