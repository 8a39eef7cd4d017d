// Loading web-platform-tests JSON files for the URL tests. Test-only; main thread.
#pragma once

#include <simdjson.h>

#include <expected>
#include <map>
#include <string>
#include <string_view>

namespace url_test {

// Reads `name` from the wpt directory (tests/url/wpt). Unpaired UTF-16 surrogate escapes
// ("\ud800"), which the JSON reader rejects, are read as U+FFFD, as a browser does when it
// encodes them as UTF-8. Answers why when the file is missing, unreadable or empty.
std::expected<std::string, std::string> read_wpt_json(std::string_view name);

// read_wpt_json's text, or the empty text when the file cannot be read (for the benchmarks).
std::string load_wpt_json(std::string_view name);

// The committed list of cases that fail only because of ICU 72's Unicode tables:
// "<data file>\t<input as a JSON string>\t<reason>" per line; "#" starts a comment.
// Key: "<data file>\t<input>". Answers why when the list cannot be read or a line is malformed.
std::expected<std::map<std::string, std::string>, std::string> load_expected_failures();

// The text as a JSON string with control and non-ASCII characters as \u escapes: for messages,
// and the form inputs take in the expectations file.
std::string printable(std::string_view text);

}  // namespace url_test
