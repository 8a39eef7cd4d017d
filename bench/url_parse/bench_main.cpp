// The URL benchmark program. Without arguments it runs the Google benchmarks of this folder.
//   --table       ns/URL, instructions/URL (parse, parse + href) and heap allocations per
//                 parse for the https, wpt and mix sets. Instructions are counted by valgrind's
//                 callgrind: this program runs itself under it once with the set loaded only
//                 and once parsing it, and the difference divided by the URLs parsed is the
//                 figure (setup excluded). Allocations are counted by this program's own
//                 operator new.
//   --long-hosts  time to parse, to set_hostname and to give URLPattern a host of "é."
//                 repeated to 64 KiB, 128 KiB, ... 16 MiB, with each row's ratio to the last.
//   --run=SET:WHAT  (used by --table) loads SET and, for WHAT = parse or href, parses it
//                 kRounds times; WHAT = setup only loads it.
//   --dump-datasets DIR  writes each set to DIR/SET.tsv, for another parser to read the very
//                 same inputs: a line a case, the input, a tab and the base's href (empty
//                 without a base), with backslash, tab, LF and CR written as \\, \t, \n and \r.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "url_corpus.h"
#include "webshell/url/url.h"
#include "webshell/url/url_pattern.h"

namespace {

// Every allocation of this program, for the allocations-per-parse column.
std::atomic<std::size_t> g_allocations{0};

}  // namespace

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using webshell::url::parse;

constexpr int kRounds = 5;
constexpr std::size_t kWarmUp = 16;

// Parses every case once (with href when asked); answers a checksum so nothing is dropped.
std::size_t parse_all(const std::vector<url_bench::Case>& set, bool href) {
  std::size_t sum = 0;
  for (const url_bench::Case& c : set) {
    auto url = parse(c.input, c.base ? &*c.base : nullptr);
    if (!url) continue;
    sum += href ? url->href().size() : url->scheme().size();
  }
  return sum;
}

int run_mode(std::string_view mode) {
  const std::size_t colon = mode.find(':');
  const std::string name(mode.substr(0, colon));
  const std::string_view what = colon == std::string_view::npos ? "" : mode.substr(colon + 1);
  const auto set = url_bench::dataset(name);
  // A few parses in every mode, so that one-time set-up (static tables, ICU's data) is in the
  // baseline too.
  std::size_t sum = parse_all(
      {set.begin(), set.begin() + static_cast<std::ptrdiff_t>(std::min(kWarmUp, set.size()))},
      true);
  if (what == "parse" || what == "href") {
    for (int r = 0; r < kRounds; ++r) sum += parse_all(set, what == "href");
  }
  std::printf("%zu %zu\n", set.size(), sum);
  return 0;
}

// Instructions of one --run under callgrind, or -1 when valgrind is not there.
double callgrind_instructions(const std::string& self, const std::string& mode) {
  const std::string out = "/tmp/url_bench_callgrind." + std::to_string(getpid());
  const std::string command = "valgrind --tool=callgrind --callgrind-out-file=" + out + " '" +
                              self + "' --run=" + mode + " >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return -1;
  std::ifstream file(out);
  std::string line;
  double total = -1;
  while (std::getline(file, line)) {
    if (line.rfind("totals:", 0) == 0 || line.rfind("summary:", 0) == 0) {
      total = std::strtod(line.c_str() + line.find(':') + 1, nullptr);
    }
  }
  std::remove(out.c_str());
  return total;
}

double best_ns_per_url(const std::vector<url_bench::Case>& set, bool href) {
  double best = 1e300;
  for (int r = 0; r < 15; ++r) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(parse_all(set, href));
    const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count() / static_cast<double>(set.size()));
  }
  return best;
}

// Heap allocations per parse of `set` (the Url's own string included, its copies of nothing).
double allocations_per_url(const std::vector<url_bench::Case>& set) {
  parse_all(set, false);  // per-thread scratch storage grown once
  const std::size_t before = g_allocations.load();
  parse_all(set, false);
  return static_cast<double>(g_allocations.load() - before) / static_cast<double>(set.size());
}

int print_table(const std::string& self) {
  std::printf(
      "| set | URLs | ns/URL parse | ns/URL parse+href | instr/URL parse | "
      "instr/URL parse+href | allocations/parse |\n|---|---|---|---|---|---|---|\n");
  for (const std::string name : {"https", "wpt", "mix"}) {
    const auto set = url_bench::dataset(name);
    if (set.empty()) {
      std::printf("| %s | (not found) |\n", name.c_str());
      continue;
    }
    const double parse_ns = best_ns_per_url(set, false);
    const double href_ns = best_ns_per_url(set, true);
    const double base = callgrind_instructions(self, name + ":setup");
    const double parsed = callgrind_instructions(self, name + ":parse");
    const double hrefs = callgrind_instructions(self, name + ":href");
    const double urls = static_cast<double>(set.size()) * kRounds;
    char parse_in[32] = "n/a";
    char href_in[32] = "n/a";
    if (base >= 0 && parsed >= 0 && hrefs >= 0) {
      std::snprintf(parse_in, sizeof parse_in, "%.0f", (parsed - base) / urls);
      std::snprintf(href_in, sizeof href_in, "%.0f", (hrefs - base) / urls);
    }
    std::printf("| %s | %zu | %.1f | %.1f | %s | %s | %.2f |\n", name.c_str(), set.size(), parse_ns,
                href_ns, parse_in, href_in, allocations_per_url(set));
    std::fflush(stdout);
  }
  return 0;
}

template <typename F>
double millis(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

int print_long_hosts() {
  std::printf(
      "| host | parse ms | x last | set_hostname ms | x last | URLPattern ms | x last |\n"
      "|---|---|---|---|---|---|---|\n");
  double last[3] = {0, 0, 0};
  auto base = parse("https://example.com/");
  for (std::size_t kib = 64; kib <= 16384; kib *= 2) {
    std::string host;
    host.reserve(kib * 1024 + 3);
    while (host.size() < kib * 1024) host += "\xC3\xA9.";
    bool ok[3] = {false, false, false};
    const double t[3] = {millis([&] { ok[0] = parse("https://" + host + "/").has_value(); }),
                         millis([&] {
                           auto url = *base;
                           ok[1] = url.set_hostname(host);
                         }),
                         millis([&] {
                           webshell::url::URLPatternInit init;
                           init.protocol = "https";
                           init.hostname = host;
                           ok[2] = webshell::url::URLPattern::create(init).has_value();
                         })};
    std::printf("| %zu KiB |", kib);
    for (int k = 0; k < 3; ++k) {
      if (last[k] > 0) {
        std::printf(" %.1f%s | %.2f |", t[k], ok[k] ? "" : " (fails)", t[k] / last[k]);
      } else {
        std::printf(" %.1f%s | - |", t[k], ok[k] ? "" : " (fails)");
      }
      last[k] = t[k];
    }
    std::printf("\n");
    std::fflush(stdout);
  }
  return 0;
}

// `text` with backslash, tab, LF and CR escaped, so that it fits on one line of a field.
std::string escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

int dump_datasets(const std::string& dir) {
  for (const std::string name : {"https", "wpt", "mix"}) {
    const auto set = url_bench::dataset(name);
    const std::string path = dir + "/" + name + ".tsv";
    std::ofstream file(path, std::ios::binary);
    for (const url_bench::Case& c : set) {
      file << escaped(c.input) << '\t' << (c.base ? escaped(c.base->href()) : "") << '\n';
    }
    if (!file) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("%s: %zu cases\n", path.c_str(), set.size());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--dump-datasets" && i + 1 < argc) return dump_datasets(argv[i + 1]);
    if (arg.rfind("--run=", 0) == 0) return run_mode(arg.substr(6));
    if (arg == "--table") {
      char self[4096];
      const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
      return print_table(n > 0 ? std::string(self, static_cast<std::size_t>(n)) : argv[0]);
    }
    if (arg == "--long-hosts") return print_long_hosts();
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
