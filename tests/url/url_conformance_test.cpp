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

simdjson::dom::element load(simdjson::dom::parser& parser, std::string& text,
                            std::string_view name) {
  text = url_test::load_wpt_json(name);
  simdjson::dom::element root;
  const auto error = parser.parse(text).get(root);
  EXPECT_EQ(error, simdjson::SUCCESS) << name << " in " << WPT_DIR;
  return root;
}

TEST(UrlConformance, UrlTestData) {
  simdjson::dom::parser parser;
  std::string text;
  const auto root = load(parser, text, "urltestdata.json");
  int cases = 0;
  int passed = 0;
  for (const auto entry : root.get_array()) {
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
  std::printf("urltestdata.json: %d/%d\n", passed, cases);
  EXPECT_EQ(cases, 891);
}

TEST(UrlConformance, SettersTests) {
  simdjson::dom::parser parser;
  std::string text;
  const auto root = load(parser, text, "setters_tests.json");
  int cases = 0;
  int passed = 0;
  for (const auto [setter, list] : root.get_object()) {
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
  simdjson::dom::parser parser;
  std::string text;
  const auto root = load(parser, text, file);
  int cases = 0;
  int passed = 0;
  int listed = 0;
  for (const auto entry : root.get_array()) {
    if (!entry.is_object()) continue;
    const std::string_view input = entry["input"].get_string().value();
    if (input.empty()) continue;  // "https:///x" says nothing about the empty domain
    ++cases;
    std::optional<std::string_view> output;
    if (const auto o = entry["output"]; o.is_string()) output = o.get_string().value();
    const std::string failure = check_host_case(input, output, with_setters);
    const auto listing = expected.find(std::string(file) + "\t" + std::string(input));
    if (listing != expected.end()) {
      ++listed;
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
  std::printf("%.*s: %d/%d pass, %d listed as ICU 72 table failures\n",
              static_cast<int>(file.size()), file.data(), passed, cases, listed);
}

TEST(UrlConformance, ToAscii) { run_host_table("toascii.json", true); }

TEST(UrlConformance, IdnaTestV2) { run_host_table("IdnaTestV2.json", false); }

}  // namespace
