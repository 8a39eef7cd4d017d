// Typed readers for built-in command arguments.
#include "webshell/command_args.h"

#include <cmath>

namespace webshell::command_args {

// Reads one named argument of a call as a given type, or fails with a text that names the command
// and the key. The typed readers fetch through member, which treats a JSON null like an absent
// key, and then decide for themselves whether absence is an error. A failure from a lower reader
// is passed up unchanged, since its text is already complete. The bare std::unexpected returned
// here converts to whatever Read type the calling reader has.
std::unexpected<std::string> invalid(const Invocation& call, std::string_view key,
                                     std::string_view reason) {
  return std::unexpected(bridge_error::invalid_argument(call.command, key, reason));
}

Read<std::optional<JsonValue>> member(const Invocation& call, std::string_view key) {
  auto value = call.args.get(key);
  if (!value) return invalid(call, key, value.error());
  // Two layers: the outer result tells whether reading failed, the inner optional whether there is
  // a value.
  if (*value && (*value)->is_null()) return std::optional<JsonValue>();
  return *value;
}

Read<std::optional<std::string>> optional_string(const Invocation& call, std::string_view key) {
  auto value = member(call, key);
  if (!value) return std::unexpected(value.error());
  if (!*value) return std::optional<std::string>();
  const std::optional<std::string_view> text = (*value)->as_string();
  if (!text) return invalid(call, key, "expected a string");
  // as_string gives only a view, so the text is copied into a string that the caller can keep.
  return std::optional<std::string>(std::string(*text));
}

Read<std::string> required_string(const Invocation& call, std::string_view key) {
  auto value = optional_string(call, key);
  if (!value) return std::unexpected(value.error());
  if (!*value) return invalid(call, key, "missing required key");
  // The first star opens the Read, the second the optional; both were checked above.
  return std::move(**value);
}

Read<std::vector<std::string>> required_strings(const Invocation& call, std::string_view key) {
  auto value = member(call, key);
  if (!value) return std::unexpected(value.error());
  if (!*value) return invalid(call, key, "missing required key");
  const std::optional<JsonArray> items = (*value)->as_array();
  if (!items) return invalid(call, key, "expected an array of strings");
  std::vector<std::string> result;
  for (const JsonValue item : *items) {
    const std::optional<std::string_view> text = item.as_string();
    // One item of another type refuses the whole list, so ["a", 1] yields an error and not a
    // partial result; an empty array passes as an empty vector.
    if (!text) return invalid(call, key, "expected an array of strings");
    result.emplace_back(*text);
  }
  return result;
}

Read<std::uint64_t> required_id(const Invocation& call, std::string_view key) {
  auto value = member(call, key);
  if (!value) return std::unexpected(value.error());
  if (!*value) return invalid(call, key, "missing required key");
  // 7 is an integer, 7.0 or 7e0 a double: only the first is a handle.
  const std::optional<std::uint64_t> number = (*value)->as_uint64();
  // Past 2^53 a JavaScript number cannot hold every integer: 2^53 + 1 turns into 2^53, so a larger
  // id could be mistaken for its neighbour.
  if (!number || *number > kLargestExactInteger)
    return invalid(call, key, "expected a whole number from 0 to 2^53");
  return *number;
}

Read<double> required_number(const Invocation& call, std::string_view key) {
  auto value = member(call, key);
  if (!value) return std::unexpected(value.error());
  if (!*value) return invalid(call, key, "missing required key");
  const std::optional<double> number = (*value)->as_double();
  // Infinity and NaN are refused here, so callers need no check of their own for them.
  if (!number || !std::isfinite(*number)) return invalid(call, key, "expected a number");
  return *number;
}

Read<std::string> json_text(const Invocation& call, std::string_view key) {
  auto value = member(call, key);
  if (!value) return std::unexpected(value.error());
  // Absence is no error here: a missing key and an explicit null both give the text "null", which
  // is itself valid JSON.
  if (!*value) return std::string("null");
  return (*value)->to_json();
}

}  // namespace webshell::command_args
