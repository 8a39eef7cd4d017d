// Path texts on POSIX rules, worked on as text only (nothing is looked up on disk): the path
// module's helpers. Pure functions; any thread.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace webshell::modules::path_text {

// Collapses repeated "/", "." parts and "dir/.." pairs; keeps a trailing "/". "" becomes ".".
std::string normalize(std::string_view path);
// Joins the non-empty parts with "/" and normalizes; no parts (or only empty ones) give ".".
std::string join(std::span<const std::string> parts);
// Resolves the parts from right to left until an absolute path is formed, starting from
// `base` (an absolute directory) when none is; the result is normalized without a trailing "/".
std::string resolve(std::span<const std::string> parts, std::string_view base);
// The path without its last part: dirname("/a/b/") is "/a", dirname("a") is ".".
std::string dirname(std::string_view path);
// The last part, without `suffix` when it ends with it (and is not all of it).
std::string basename(std::string_view path, std::string_view suffix = {});
// The extension of the last part from its last "." on: ".gz" for "a.tar.gz", "" for ".bashrc".
std::string extname(std::string_view path);
bool is_absolute(std::string_view path);

}  // namespace webshell::modules::path_text
