// Loading web-platform-tests JSON files for the URL tests. Test-only; main thread.
#pragma once

#include <simdjson.h>

#include <map>
#include <string>
#include <string_view>

namespace url_test {

// Reads `name` from the wpt directory. Unpaired UTF-16 surrogate escapes ("\ud800"), which the
// JSON reader rejects, are read as U+FFFD, as a browser does when it encodes them as UTF-8.
// Answers an empty document text when the file is missing.
std::string load_wpt_json(std::string_view name);

// The committed list of cases that fail only because of ICU 72's Unicode tables:
// "<data file>\t<input as a JSON string>\t<reason>" per line; "#" starts a comment.
// Key: "<data file>\t<input>".
std::map<std::string, std::string> load_expected_failures();

// The text as a JSON string with control and non-ASCII characters as \u escapes: for messages,
// and the form inputs take in the expectations file.
std::string printable(std::string_view text);

}  // namespace url_test
