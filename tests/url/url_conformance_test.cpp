// The URL parser, setters and domain to ASCII against the web-platform-tests data files, one
// table-driven test per file. Each failing case is printed with what differed.
#include <gtest/gtest.h>
#include <simdjson.h>

#include <set>

#include "webshell/url/url.h"
#include "wpt_data.h"

namespace {

using url_test::printable;
using webshell::url::parse;
using webshell::url::Url;

std::string component(const Url& url, std::string_view name) {
  if (name == "href") return url.href();
  if (name == "origin") return url.origin();
  if (name == "protocol") return std::string(url.protocol());
  if (name == "username") return std::string(url.username());
  if (name == "password") return std::string(url.password());
  if (name == "host") return std::string(url.host());
  if (name == "hostname") return std::string(url.hostname());
  if (name == "port") return std::string(url.port());
  if (name == "pathname") return std::string(url.pathname());
  if (name == "search") return std::string(url.search());
  if (name == "hash") return std::string(url.hash());
  return "<unknown component>";
}

void set_component(Url& url, std::string_view name, std::string_view value) {
  if (name == "href")
    url.set_href(value);
  else if (name == "protocol")
    url.set_protocol(value);
  else if (name == "username")
    url.set_username(value);
  else if (name == "password")
    url.set_password(value);
  else if (name == "host")
    url.set_host(value);
  else if (name == "hostname")
    url.set_hostname(value);
  else if (name == "port")
    url.set_port(value);
  else if (name == "pathname")
    url.set_pathname(value);
  else if (name == "search")
    url.set_search(value);
  else if (name == "hash")
    url.set_hash(value);
  else
    ADD_FAILURE() << "unknown setter " << name;
}

constexpr std::string_view kComponents[] = {"href",     "origin", "protocol", "username",
                                            "password", "host",   "hostname", "port",
                                            "pathname", "search", "hash"};

// Reads and parses a data file of tests/url/wpt. A file that is missing, unreadable or not a JSON
// document of the expected kind fails the test with the reason and gives nothing to run.
template <typename T>
std::optional<T> load(simdjson::dom::parser& parser, std::string& text, std::string_view name) {
  auto read = url_test::read_wpt_json(name);
  if (!read) {
    ADD_FAILURE() << read.error();
    return std::nullopt;
  }
  text = std::move(*read);
  T root;
  if (const auto error = parser.parse(text).get(root); error != simdjson::SUCCESS) {
    ADD_FAILURE() << name << " in " << WPT_DIR << ": " << simdjson::error_message(error);
    return std::nullopt;
  }
  return root;
}

// Parses every input of a urltestdata file against its base and compares each component the
// case gives. Answers the number of cases.
int run_parser_table(std::string_view file) {
  simdjson::dom::parser parser;
  std::string text;
  const auto root = load<simdjson::dom::array>(parser, text, file);
  if (!root) return 0;
  int cases = 0;
  int passed = 0;
  for (const auto entry : *root) {
    if (!entry.is_object()) continue;
    ++cases;
    const std::string_view input = entry["input"].get_string().value();
    std::optional<Url> base;
    std::string failure;
    if (const auto b = entry["base"]; b.error() == simdjson::SUCCESS && b.is_string()) {
      auto parsed = parse(b.get_string().value());
      if (!parsed) {
        failure = "base does not parse";
      } else {
        base = std::move(*parsed);
      }
    }
    const bool expect_failure = entry["failure"].error() == simdjson::SUCCESS;
    if (failure.empty()) {
      auto url = parse(input, base ? &*base : nullptr);
      if (expect_failure) {
        if (url) failure = "parsed as " + printable(url->href()) + ", expected failure";
      } else if (!url) {
        failure = "failed (" + url.error().message + ")";
      } else {
        for (const auto name : kComponents) {
          const auto want = entry[name];
          if (want.error() != simdjson::SUCCESS) continue;
          const std::string got = component(*url, name);
          if (got != want.get_string().value()) {
            failure += std::string(name) + ": got " + printable(got) + " want " +
                       printable(want.get_string().value()) + "; ";
          }
        }
        // The serialisation parses back to itself.
        if (failure.empty()) {
          auto again = parse(url->href());
          if (!again || again->href() != url->href()) failure = "href does not round-trip";
        }
      }
    }
    if (failure.empty()) {
      ++passed;
    } else {
      ADD_FAILURE() << printable(input) << " base "
                    << (base ? printable(base->href()) : std::string("null")) << ": " << failure;
    }
  }
  std::printf("%.*s: %d/%d\n", static_cast<int>(file.size()), file.data(), passed, cases);
  EXPECT_GT(cases, 0) << file << " holds no cases";
  return cases;
}

TEST(UrlConformance, UrlTestData) { run_parser_table("urltestdata.json"); }

// Inputs a JavaScript string can hold but UTF-8 cannot (unpaired surrogates): the data files
// are read as a browser encodes such strings, with U+FFFD in their place.
TEST(UrlConformance, UrlTestDataJavaScriptOnly) {
  run_parser_table("urltestdata-javascript-only.json");
}

TEST(UrlConformance, SettersTests) {
  simdjson::dom::parser parser;
  std::string text;
  const auto root = load<simdjson::dom::object>(parser, text, "setters_tests.json");
  if (!root) return;
  int cases = 0;
  int passed = 0;
  for (const auto [setter, list] : *root) {
    if (setter == "comment") continue;
    for (const auto entry : list.get_array()) {
      ++cases;
      const std::string_view href = entry["href"].get_string().value();
      const std::string_view value = entry["new_value"].get_string().value();
      auto url = parse(href);
      std::string failure;
      if (!url) {
        failure = "href does not parse";
      } else {
        set_component(*url, setter, value);
        for (const auto [name, want] : entry["expected"].get_object()) {
          const std::string got = component(*url, name);
          if (got != want.get_string().value()) {
            failure += std::string(name) + ": got " + printable(got) + " want " +
                       printable(want.get_string().value()) + "; ";
          }
        }
      }
      if (failure.empty()) {
        ++passed;
      } else {
        ADD_FAILURE() << setter << " = " << printable(value) << " on " << printable(href) << ": "
                      << failure;
      }
    }
  }
  std::printf("setters_tests.json: %d/%d\n", passed, cases);
  EXPECT_GT(cases, 0) << "setters_tests.json holds no cases";
}

// Runs a domain through the URL parser and the host and hostname setters as the wpt harnesses
// do; answers what differed, or "" when the case passes.
std::string check_host_case(std::string_view input, std::optional<std::string_view> output,
                            bool with_setters) {
  std::string failure;
  auto url = parse("https://" + std::string(input) + "/x");
  if (!output) {
    if (url) failure += "parsed as " + printable(url->host()) + ", expected failure; ";
  } else if (!url) {
    failure += "failed (" + url.error().message + "), expected " + printable(*output) + "; ";
  } else if (url->host() != *output || url->hostname() != *output || url->pathname() != "/x" ||
             url->href() != "https://" + std::string(*output) + "/x") {
    failure += "got " + printable(url->href()) + " want host " + printable(*output) + "; ";
  }
  if (!with_setters) return failure;
  for (const bool hostname : {false, true}) {
    auto target = parse("https://x/x");
    if (hostname) {
      target->set_hostname(input);
    } else {
      target->set_host(input);
    }
    const std::string got(hostname ? target->hostname() : target->host());
    const std::string want = output ? std::string(*output) : "x";
    if (got != want) {
      failure += std::string(hostname ? "hostname" : "host") + " setter gave " + printable(got) +
                 " want " + printable(want) + "; ";
    }
  }
  return failure;
}

// Table for the IDNA files: cases listed in the expectations file must fail (they pass once
// the Unicode tables are new enough, and then the listing is reported as stale).
void run_host_table(std::string_view file, bool with_setters) {
  const auto expected = url_test::load_expected_failures();
  ASSERT_TRUE(expected.has_value()) << expected.error();
  simdjson::dom::parser parser;
  std::string text;
  const auto root = load<simdjson::dom::array>(parser, text, file);
  if (!root) return;
  int cases = 0;
  int passed = 0;
  int listed = 0;
  std::set<std::string> seen;
  for (const auto entry : *root) {
    if (!entry.is_object()) continue;
    const std::string_view input = entry["input"].get_string().value();
    if (input.empty()) continue;  // "https:///x" says nothing about the empty domain
    ++cases;
    std::optional<std::string_view> output;
    if (const auto o = entry["output"]; o.is_string()) output = o.get_string().value();
    const std::string failure = check_host_case(input, output, with_setters);
    const auto listing = expected->find(std::string(file) + "\t" + std::string(input));
    if (listing != expected->end()) {
      ++listed;
      seen.insert(listing->first);
      if (failure.empty()) {
        ADD_FAILURE() << file << ": " << printable(input) << " is listed as an expected failure ("
                      << listing->second
                      << ") but passes now; remove it from icu72_expected_failures.txt";
      }
      continue;
    }
    if (failure.empty()) {
      ++passed;
    } else {
      ADD_FAILURE() << file << "\t" << printable(input) << "\t" << failure;
    }
  }
  const std::string prefix = std::string(file) + "\t";
  for (const auto& [key, reason] : *expected) {
    if (key.starts_with(prefix) && !seen.contains(key)) {
      ADD_FAILURE() << file << ": " << printable(key.substr(prefix.size()))
                    << " is listed as an expected failure but is not a case of the file";
    }
  }
  std::printf("%.*s: %d/%d pass, %d listed as ICU 72 table failures\n",
              static_cast<int>(file.size()), file.data(), passed, cases, listed);
  EXPECT_GT(cases, 0) << file << " holds no cases";
}

TEST(UrlConformance, ToAscii) { run_host_table("toascii.json", true); }

TEST(UrlConformance, IdnaTestV2) { run_host_table("IdnaTestV2.json", false); }

// A data file that cannot be read is reported with its path and the reason, not run as an
// empty table.
TEST(UrlConformance, UnreadableDataFileSaysWhy) {
  for (const std::string_view name : {"no-such-file.json", "."}) {
    const auto text = url_test::read_wpt_json(name);
    ASSERT_FALSE(text.has_value()) << name;
    EXPECT_NE(text.error().find(std::string(WPT_DIR) + "/" + std::string(name)), std::string::npos)
        << text.error();
  }
  EXPECT_NE(url_test::read_wpt_json("no-such-file.json").error().find("No such file"),
            std::string::npos);
}

}  // namespace
