// The URL sets the parser benchmarks read: the wpt inputs (with their bases), 10,000 generated
// https URLs and 10,000 generated URLs of every shape. Fixed seeds: the same sets every run.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "webshell/url/url.h"

namespace url_bench {

struct Case {
  std::string input;
  std::optional<webshell::url::Url> base;
};

// urltestdata.json's inputs; empty when the file is missing.
std::vector<Case> load_wpt_inputs();

// Realistic https URLs: sub-domains, registrable domains, paths of words and ids, queries of a
// few parameters, sometimes a port or a fragment.
std::vector<std::string> generate_https_urls(std::size_t count);

// A realistic mix beyond https: long query strings, percent-escapes, userinfo, ports, IPv4 and
// IPv6 hosts, IDN hosts, file: URLs, other schemes.
std::vector<std::string> generate_mixed_urls(std::size_t count);

// A set by name ("https", "wpt", "mix"), inputs without bases turned into cases.
std::vector<Case> dataset(const std::string& name);

}  // namespace url_bench
