// Typed reading of a command's arguments, for the built-in modules and the application's own
// commands alike. Every failure is the bridge's invalid-argument text naming the command, the
// key and the reason. A JSON null counts as absent. UI thread, or the thread that runs the
// command (the Args of one call are not shared).
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "webshell/invoke.h"

namespace webshell::command_args {

template <class T>
using Read = std::expected<T, std::string>;

// The largest whole number a page's script can hold exactly (2^53).
inline constexpr std::uint64_t kLargestExactInteger = std::uint64_t{1} << 53;

// The building blocks of the readers below, for commands with readers of their own: the
// member (nullopt when absent or null; the body's own failure as an invalid argument), and the
// invalid-argument failure for `key`.
Read<std::optional<JsonValue>> member(const Invocation& call, std::string_view key);
std::unexpected<std::string> invalid(const Invocation& call, std::string_view key,
                                     std::string_view reason);

Read<std::optional<std::string>> optional_string(const Invocation& call, std::string_view key);
Read<std::string> required_string(const Invocation& call, std::string_view key);
Read<std::vector<std::string>> required_strings(const Invocation& call, std::string_view key);
// A whole number 0..2^53 (what a page can hold exactly), written without fraction or exponent.
Read<std::uint64_t> required_id(const Invocation& call, std::string_view key);
Read<double> required_number(const Invocation& call, std::string_view key);
// The member as JSON text; "null" when absent.
Read<std::string> json_text(const Invocation& call, std::string_view key);

}  // namespace webshell::command_args
