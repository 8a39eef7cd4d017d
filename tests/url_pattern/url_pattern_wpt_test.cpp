// web-platform-tests urlpatterntestdata.json, run as the reference harness runs it. Cases that
// fail for a known reason are listed in expected_failures.txt (one JSON key per line, then
// " | " and the reason); any other failure, and any listed case that passes, fails this test.
#include <simdjson.h>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "webshell/url/url.h"
#include "webshell/url/url_pattern.h"
#include "wpt_data.h"

namespace {

using webshell::url::URLPattern;
using webshell::url::URLPatternInit;
using webshell::url::URLPatternInput;
using webshell::url::URLPatternResult;

// The names serve both as JSON keys and as selectors for component_of and result_of. run_case
// walks them in this order and returns at the first difference, so a failure text names only the
// earliest component that differs.
constexpr const char* kComponents[] = {"protocol", "username", "password", "hostname",
                                       "port",     "pathname", "search",   "hash"};

// A path that cannot be opened gives an empty string, not an error. For the expected-failures list
// that means an empty map, so each failing case is then reported as unlisted.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Blank lines, lines starting with '#' and lines without the separator are skipped. A repeated key
// keeps its last reason.
std::map<std::string, std::string> read_expected_failures() {
  std::map<std::string, std::string> out;
  std::istringstream in(read_file(URL_PATTERN_EXPECTED_FAILURES));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    // The search runs from the right because a key is JSON text that may itself contain " | ". The
    // reason therefore must not contain it: "K | a | b" splits into key "K | a" and reason "b".
    const std::size_t bar = line.rfind(" | ");
    if (bar == std::string::npos) continue;
    out[line.substr(0, bar)] = line.substr(bar + 3);
  }
  return out;
}

// A missing key and a value that is not a string both give nullopt, while "" stays a present,
// empty string. The copy frees the result from the parser's buffer.
std::optional<std::string> string_member(simdjson::dom::object o, const char* key) {
  std::string_view v;
  if (o[key].get(v) == simdjson::SUCCESS) return std::string(v);
  return std::nullopt;
}

// Members the JSON lacks stay nullopt, so "not given" and "given as empty" reach the library as
// different inputs. It builds both constructor dictionaries and match inputs.
URLPatternInit to_init(simdjson::dom::object o) {
  URLPatternInit init;
  init.protocol = string_member(o, "protocol");
  init.username = string_member(o, "username");
  init.password = string_member(o, "password");
  init.hostname = string_member(o, "hostname");
  init.port = string_member(o, "port");
  init.pathname = string_member(o, "pathname");
  init.search = string_member(o, "search");
  init.hash = string_member(o, "hash");
  init.base_url = string_member(o, "baseURL");
  return init;
}

// Any name not tested here falls through to the hash, so callers must pass a name from
// kComponents.
const std::string& component_of(const URLPattern& p, std::string_view name) {
  if (name == "protocol") return p.protocol();
  if (name == "username") return p.username();
  if (name == "password") return p.password();
  if (name == "hostname") return p.hostname();
  if (name == "port") return p.port();
  if (name == "pathname") return p.pathname();
  if (name == "search") return p.search();
  return p.hash();
}

// Returns a reference into the result, which must outlive its use.
const webshell::url::URLPatternComponentResult& result_of(const URLPatternResult& r,
                                                          std::string_view name) {
  if (name == "protocol") return r.protocol;
  if (name == "username") return r.username;
  if (name == "password") return r.password;
  if (name == "hostname") return r.hostname;
  if (name == "port") return r.port;
  if (name == "pathname") return r.pathname;
  if (name == "search") return r.search;
  return r.hash;
}

// What a URL's getter gives for a component, without its separator.
std::string base_component(const webshell::url::Url& url, std::string_view name) {
  if (name == "protocol") return std::string(url.scheme());
  if (name == "hostname") return std::string(url.hostname());
  if (name == "port") return std::string(url.port());
  if (name == "pathname") return std::string(url.pathname());
  // Username and password have no branch and would end up here as the hash; run_case excludes them
  // before calling.
  const std::string_view v = name == "search" ? url.search() : url.hash();
  // Drops the leading "?" or "#", so "?q=1" becomes "q=1". The empty check is needed because
  // substr(1) on an empty view throws.
  return std::string(v.empty() ? v : v.substr(1));
}

// A missing list counts as not containing the value, and elements that are not strings are passed
// over.
bool in_list(simdjson::dom::element entry, const char* key, std::string_view value) {
  simdjson::dom::array a;
  if (entry[key].get(a) != simdjson::SUCCESS) return false;
  for (auto v : a) {
    std::string_view s;
    if (v.get(s) == simdjson::SUCCESS && s == value) return true;
  }
  return false;
}

// Runs one case; answers "" when it passes, else what went wrong.
std::string run_case(simdjson::dom::element entry) {
  simdjson::dom::array pattern_args = entry["pattern"].get_array().value();
  std::vector<simdjson::dom::element> args(pattern_args.begin(), pattern_args.end());
  std::string_view expected_obj_text;
  // "expected_obj" is either the string "error" or an object; reading an object as a string fails,
  // which leaves this false.
  const bool expect_error = entry["expected_obj"].get(expected_obj_text) == simdjson::SUCCESS &&
                            expected_obj_text == "error";

  // The constructor's overloads: (string, baseURL?, options?), (init, options?).
  std::expected<URLPattern, std::string> pattern = std::unexpected("bad arguments");
  webshell::url::URLPatternOptions options;
  bool argument_error = false;
  std::optional<std::string> base_arg;
  // Index where the options object may stand: 1 after a lone pattern, 2 when a base URL string
  // comes between them.
  std::size_t next = 1;
  if (args.size() > 1 && args[1].is_string()) {
    base_arg = std::string(args[1].get_string().value());
    next = 2;
  }
  if (args.size() > next) {
    simdjson::dom::object o;
    // An options argument that is not an object, or anything after it, fits no overload, so the
    // constructor is not called.
    if (args[next].get(o) != simdjson::SUCCESS || args.size() > next + 1) {
      argument_error = true;
    } else {
      bool b = false;
      if (o["ignoreCase"].get(b) == simdjson::SUCCESS) options.ignore_case = b;
    }
  }
  if (!argument_error && !args.empty() && args[0].is_string()) {
    pattern = URLPattern::create(args[0].get_string().value(), base_arg, options);
  } else if (!argument_error && (args.empty() || args[0].is_object())) {
    // A dictionary carries its base URL inside itself, so a separate base URL string beside it is
    // an argument error.
    if (base_arg) {
      argument_error = true;
    } else {
      // With no arguments at all, the pattern is built from an empty dictionary.
      URLPatternInit init;
      if (!args.empty()) init = to_init(args[0].get_object().value());
      pattern = URLPattern::create(init, options);
    }
  }
  // A rejected argument list counts as the expected error just as a failed create does. When no
  // error was expected, it surfaces below as "constructor failed: bad arguments".
  if (expect_error) {
    return !argument_error && pattern ? "constructor succeeded, expected error" : "";
  }
  if (!pattern) return "constructor failed: " + pattern.error();

  // Component pattern strings.
  simdjson::dom::object expected_obj;
  const bool has_expected_obj = entry["expected_obj"].get(expected_obj) == simdjson::SUCCESS;
  // Parsed apart from the pattern, to work out which components should be inherited. If it does
  // not parse, base stays empty and the expectation falls back to "*".
  std::optional<webshell::url::Url> base;
  if (!args.empty() && args[0].is_object()) {
    std::string_view b;
    if (args[0]["baseURL"].get(b) == simdjson::SUCCESS) {
      if (auto u = webshell::url::parse(b)) base = *u;
    }
  } else if (base_arg) {
    if (auto u = webshell::url::parse(*base_arg)) base = *u;
  }
  // For each component, the ones whose presence in the dictionary cuts it off from the base URL.
  // With only hostname and baseURL given, protocol is still expected from the base, but port,
  // pathname, search and hash are expected to be "*".
  const std::map<std::string_view, std::vector<std::string_view>> earlier = {
      {"protocol", {}},
      {"hostname", {"protocol"}},
      {"port", {"protocol", "hostname"}},
      {"username", {}},
      {"password", {}},
      {"pathname", {"protocol", "hostname", "port"}},
      {"search", {"protocol", "hostname", "port", "pathname"}},
      {"hash", {"protocol", "hostname", "port", "pathname", "search"}}};
  for (const char* component : kComponents) {
    std::optional<std::string> expected;
    std::string_view v;
    // An explicit string in expected_obj wins; the rules below only fill in components the case
    // leaves out.
    if (has_expected_obj && expected_obj[component].get(v) == simdjson::SUCCESS) {
      expected = std::string(v);
    }
    if (!expected) {
      simdjson::dom::object init;
      const bool init_form = !args.empty() && args[0].get(init) == simdjson::SUCCESS;
      std::string_view given;
      bool earlier_given = false;
      if (init_form) {
        for (auto e : earlier.at(component)) {
          // Tests presence alone, so a component given as "" also stops inheritance.
          if (init[e].error() == simdjson::SUCCESS) earlier_given = true;
        }
      }
      if (in_list(entry, "exactly_empty_components", component)) {
        // Checked before the given value, so a listed component is expected empty whatever the
        // dictionary says. An empty given value that is not listed falls through to inheritance or
        // "*".
        expected = "";
      } else if (init_form && init[component].get(given) == simdjson::SUCCESS && !given.empty()) {
        expected = std::string(given);
      } else {
        // A component given earlier in the dictionary stops inheritance from the base URL;
        // username and password are never inherited.
        const bool inherits = !(init_form && earlier_given) && base &&
                              std::string_view(component) != "username" &&
                              std::string_view(component) != "password";
        expected = inherits ? base_component(*base, component) : std::string("*");
      }
    }
    if (component_of(*pattern, component) != *expected) {
      return std::string("pattern ") + component + " is \"" + component_of(*pattern, component) +
             "\", expected \"" + *expected + "\"";
    }
  }

  // test() and exec().
  URLPatternInput input;
  simdjson::dom::array inputs;
  if (entry["inputs"].get(inputs) == simdjson::SUCCESS) {
    std::vector<simdjson::dom::element> in(inputs.begin(), inputs.end());
    if (!in.empty() && in[0].is_string()) {
      input.url = std::string(in[0].get_string().value());
    } else if (!in.empty()) {
      input.init = to_init(in[0].get_object().value());
    }
    if (in.size() > 1) input.base_url = std::string(in[1].get_string().value());
  }
  std::string_view match_text;
  if (entry["expected_match"].get(match_text) == simdjson::SUCCESS && match_text == "error") {
    if (pattern->test(input).has_value()) return "test() succeeded, expected error";
    if (pattern->exec(input).has_value()) return "exec() succeeded, expected error";
    return "";
  }
  simdjson::dom::object expected_match;
  // Null or a missing "expected_match" is not an object, so both mean that no match is expected.
  const bool expect_match = entry["expected_match"].get(expected_match) == simdjson::SUCCESS;
  auto tested = pattern->test(input);
  if (!tested) return "test() failed: " + tested.error();
  if (*tested != expect_match) return std::string("test() gave ") + (*tested ? "true" : "false");
  // The overload taking just a string has no place for a base URL, so it is compared only when
  // there is none.
  if (input.url && !input.base_url) {
    if (pattern->test(*input.url) != expect_match) return "test(string_view) disagrees";
  }
  auto executed = pattern->exec(input);
  if (!executed) return "exec() failed: " + executed.error();
  if (executed->has_value() != expect_match) return "exec() disagrees with test()";
  if (!expect_match) return "";
  // The outer dereference relies on exec() having succeeded, the inner one on a match being
  // present; the returns above establish both.
  const URLPatternResult& result = **executed;
  if (input.url) {
    // The echoed inputs must be the URL string followed by the base URL, if one was passed.
    // Dictionary inputs are not compared.
    std::vector<std::string> want = {*input.url};
    if (input.base_url) want.push_back(*input.base_url);
    if (result.inputs != want) return "exec() inputs differ";
  }
  for (const char* component : kComponents) {
    std::string want_input;
    std::map<std::string, std::optional<std::string>> want_groups;
    simdjson::dom::object obj;
    if (expected_match[component].get(obj) == simdjson::SUCCESS) {
      want_input = std::string(obj["input"].get_string().value());
      simdjson::dom::object groups;
      if (obj["groups"].get(groups) != simdjson::SUCCESS) return "bad expected groups";
      for (auto [key, value] : groups) {
        std::string_view s;
        if (value.get(s) == simdjson::SUCCESS) {
          want_groups[std::string(key)] = std::string(s);
        } else {
          // A null group stands for one that took no part in the match, which differs from a group
          // that matched "".
          want_groups[std::string(key)] = std::nullopt;
        }
      }
    } else if (!in_list(entry, "exactly_empty_components", component)) {
      // A component absent from expected_match is expected to have empty input. A "*" pattern
      // still captures that as group "0" with "", while an exactly empty pattern has no groups.
      want_groups["0"] = "";
    }
    const auto& got = result_of(result, component);
    if (got.input != want_input) {
      return std::string("exec() ") + component + " input \"" + got.input + "\", expected \"" +
             want_input + "\"";
    }
    if (got.groups != want_groups) return std::string("exec() ") + component + " groups differ";
  }
  return "";
}

TEST(UrlPatternWpt, UrlPatternTestData) {
  const auto text = url_test::read_wpt_json("urlpatterntestdata.json");
  ASSERT_TRUE(text.has_value()) << text.error();
  // The parser owns the parsed document and the elements only point into it, so it must live until
  // the loop ends.
  simdjson::dom::parser parser;
  simdjson::dom::array cases;
  ASSERT_EQ(parser.parse(*text).get(cases), simdjson::SUCCESS)
      << "urlpatterntestdata.json in " << WPT_DIR << " is not a JSON array";
  const auto expected_failures = read_expected_failures();
  std::set<std::string> seen_failures;
  int total = 0;
  int passed = 0;
  for (simdjson::dom::element entry : cases) {
    // Entries that are not objects are skipped and do not count towards the total.
    if (!entry.is_object()) continue;
    ++total;
    // Minifying makes the key independent of spacing in the data file, so a listed key must be
    // written in minified form, such as Pattern: [{"pathname":"/a"}] Inputs: [{"pathname":"/a"}].
    // Cases with equal keys share one listing and must all fail for it to hold.
    std::string key = "Pattern: " + simdjson::minify(entry["pattern"]);
    if (entry["inputs"].error() == simdjson::SUCCESS) {
      key += " Inputs: " + simdjson::minify(entry["inputs"]);
    }
    const std::string failure = run_case(entry);
    const bool listed = expected_failures.contains(key);
    if (failure.empty()) {
      ++passed;
      EXPECT_FALSE(listed) << key << " passes now: remove it from expected_failures.txt";
    } else {
      seen_failures.insert(key);
      EXPECT_TRUE(listed) << key << " | " << failure;
    }
  }
  // Only failures were recorded, so this catches stale or mistyped keys; a listed case that passed
  // is reported here as well.
  for (const auto& [key, reason] : expected_failures) {
    EXPECT_TRUE(seen_failures.contains(key)) << "listed but not a case: " << key;
  }
  std::printf("urlpatterntestdata.json: %d/%d cases pass, %zu expected failures\n", passed, total,
              expected_failures.size());
}

}  // namespace
