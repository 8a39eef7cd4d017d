// URLPattern::test for the two access-check shapes ("https://app.example.io" and
// "https://*.example.io", path, search and hash as wildcards) against a mix of Origin values:
// prints ns per origin. Construction is outside the timed loop, as in the checks themselves.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "webshell/url/url.h"
#include "webshell/url/url_pattern.h"

namespace {

using webshell::url::URLPattern;

URLPattern origin_pattern(std::string_view text) {
  // Assigned from a std::string: assigning the literal trips GCC 12's -Wrestrict at -O3.
  static const std::string kWildcard = "*";
  auto init = URLPattern::parse_constructor_string(text, std::nullopt);
  if (!init->pathname || init->pathname->empty() || *init->pathname == "/")
    init->pathname = kWildcard;
  if (!init->search || init->search->empty()) init->search = kWildcard;
  if (!init->hash || init->hash->empty()) init->hash = kWildcard;
  return *URLPattern::create(*init);
}

const std::vector<std::string>& origins() {
  static const std::vector<std::string> list = {
      "https://app.orlix.io",       "https://x.orlix.io",
      "https://x.orlix.io:8443",    "https://evil-orlix.io",
      "https://orlix.io.evil.test", "http://app.orlix.io",
      "https://orlix.io",           "null",
      "https://docs.orlix.io",      "https://app.orlix.io.evil.test"};
  return list;
}

void run(benchmark::State& state, const URLPattern& pattern) {
  const auto& list = origins();
  std::size_t matched = 0;
  for (auto _ : state) {
    for (const std::string& origin : list) matched += pattern.test(origin) ? 1 : 0;
  }
  benchmark::DoNotOptimize(matched);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * list.size()));
  state.counters["ns_per_origin"] =
      benchmark::Counter(static_cast<double>(state.iterations() * list.size()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PatternTestExactHost(benchmark::State& state) {
  static const URLPattern pattern = origin_pattern("https://app.orlix.io");
  run(state, pattern);
}
void BM_PatternTestAnySubdomain(benchmark::State& state) {
  static const URLPattern pattern = origin_pattern("https://*.orlix.io");
  run(state, pattern);
}

// For reference: parsing the origins alone, the part of test() that is the URL parser's.
void BM_PatternParseOriginsOnly(benchmark::State& state) {
  const auto& list = origins();
  std::size_t parsed = 0;
  for (auto _ : state) {
    for (const std::string& origin : list) parsed += webshell::url::parse(origin) ? 1 : 0;
  }
  benchmark::DoNotOptimize(parsed);
  state.counters["ns_per_origin"] =
      benchmark::Counter(static_cast<double>(state.iterations() * list.size()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_PatternTestExactHost)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PatternTestAnySubdomain)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PatternParseOriginsOnly)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
