// Judging one page call against the real grant table: name lookups in the deny and grant
// tables, then up to three entries, each a glob test on the window label and at most one URL
// pattern test on the origin. Allowed and refused calls side by side; run with
// --benchmark_repetitions=N to get medians.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "real_tables.h"
#include "webshell/assets.h"

namespace {

const webshell::acl::AccessTable& table() {
  static const webshell::acl::AccessTable built = [] {
    auto result = acl_test::build_real_table();
    if (!result) {
      std::fprintf(stderr, "building the access table failed: %s\n", result.error().c_str());
      std::exit(1);
    }
    return std::move(*result);
  }();
  return built;
}

void judge(benchmark::State& state, std::string command, std::string window,
           std::optional<std::string> origin, bool expected) {
  const auto& access = table();
  std::optional<std::string_view> view;
  if (origin) view = *origin;
  if (access.allows(command, window, window, view) != expected) {
    state.SkipWithError("unexpected verdict");
    return;
  }
  for (auto _ : state) {
    bool allowed = access.allows(command, window, window, view);
    benchmark::DoNotOptimize(allowed);
  }
}

const std::string kLocal(webshell::kAssetOrigin);

// Allowed: the first entry (local), the second (app host), the third (another subdomain).
BENCHMARK_CAPTURE(judge, allowed_local, "plugin:window|title", "main", kLocal, true);
BENCHMARK_CAPTURE(judge, allowed_app_host, "tts_speak", "main", "https://app.orlix.io", true);
BENCHMARK_CAPTURE(judge, allowed_subdomain, "plugin:event|listen", "main", "https://docs.orlix.io",
                  true);
// Refused after every entry was tested: both remote patterns fail.
BENCHMARK_CAPTURE(judge, refused_http, "tts_speak", "main", "http://app.orlix.io", false);
BENCHMARK_CAPTURE(judge, refused_lookalike, "tts_speak", "main", "https://app.orlix.io.evil.test",
                  false);
BENCHMARK_CAPTURE(judge, refused_bare_domain, "tts_speak", "main", "https://orlix.io", false);
BENCHMARK_CAPTURE(judge, refused_null_origin, "tts_speak", "main", "null", false);
// Refused early: no origin, an unknown or ungranted name, another window.
BENCHMARK_CAPTURE(judge, refused_no_origin, "tts_speak", "main", std::nullopt, false);
BENCHMARK_CAPTURE(judge, refused_capitals, "TTS_SPEAK", "main", "https://app.orlix.io", false);
BENCHMARK_CAPTURE(judge, refused_set_title, "plugin:window|set_title", "main",
                  "https://app.orlix.io", false);
BENCHMARK_CAPTURE(judge, refused_other_window, "tts_speak", "settings", "https://app.orlix.io",
                  false);

}  // namespace

BENCHMARK_MAIN();
