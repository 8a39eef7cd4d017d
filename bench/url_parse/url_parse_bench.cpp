// ns per URL for the URL parser, parse alone and parse + href, over the sets of url_corpus.h.
// Each iteration parses one URL, so the reported time is the time per URL.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "url_corpus.h"
#include "webshell/url/url.h"

namespace {

using webshell::url::parse;

const std::vector<url_bench::Case>& cases(const std::string& name) {
  // The first call builds all three sets, whichever is asked for, and later calls share them.
  // run() calls this before its timed loop, so neither file reading nor generation is measured.
  static const std::vector<url_bench::Case> wpt = url_bench::dataset("wpt");
  static const std::vector<url_bench::Case> https = url_bench::dataset("https");
  static const std::vector<url_bench::Case> mix = url_bench::dataset("mix");
  return name == "wpt" ? wpt : name == "https" ? https : mix;
}

void run(benchmark::State& state, const std::string& name, bool href) {
  const auto& set = cases(name);
  // With an empty set, set[i] below would read out of bounds. Only "wpt" can be empty: the other
  // two are generated.
  if (set.empty()) {
    state.SkipWithError("urltestdata.json not found or unreadable");
    return;
  }
  std::size_t i = 0;
  for (auto _ : state) {
    const url_bench::Case& c = set[i];
    auto url = parse(c.input, c.base ? &*c.base : nullptr);
    if (href) {
      // The text is built and freed inside the loop, so both are part of the parse + href time; a
      // failed parse is timed too and gives an empty text.
      std::string text = url ? url->href() : std::string();
      benchmark::DoNotOptimize(text);
    }
    benchmark::DoNotOptimize(url);
    // The set is walked in a circle, so a run that stops partway through a pass weighs the first
    // cases slightly more.
    if (++i == set.size()) i = 0;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void BM_ParseUrlTestData(benchmark::State& state) { run(state, "wpt", false); }
void BM_ParseRealisticHttps(benchmark::State& state) { run(state, "https", false); }
void BM_ParseAndSerialiseRealisticHttps(benchmark::State& state) { run(state, "https", true); }
void BM_ParseMixed(benchmark::State& state) { run(state, "mix", false); }
void BM_ParseAndSerialiseMixed(benchmark::State& state) { run(state, "mix", true); }
// Five repetitions run, and only their aggregates, such as mean and median, are reported.
BENCHMARK(BM_ParseUrlTestData)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ParseRealisticHttps)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ParseAndSerialiseRealisticHttps)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ParseMixed)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ParseAndSerialiseMixed)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
