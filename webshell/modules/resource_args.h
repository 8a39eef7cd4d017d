// Argument readers that the image, menu and tray modules share beyond command_args.h: flags,
// byte arrays, optional handles and texts that may be null. Failures are the bridge's
// invalid-argument text naming the command and the key. UI thread (one call's Args).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "webshell/command_args.h"

namespace webshell::modules::resource_args {

using command_args::Read;

Read<std::optional<bool>> optional_bool(const Invocation& call, std::string_view key);
Read<bool> required_bool(const Invocation& call, std::string_view key);
Read<std::optional<std::uint64_t>> optional_id(const Invocation& call, std::string_view key);
Read<std::vector<std::uint64_t>> required_ids(const Invocation& call, std::string_view key);
Read<std::optional<double>> optional_number(const Invocation& call, std::string_view key);
// An array of whole numbers 0..255. Refused beyond `limit` elements, before any is copied.
Read<std::vector<std::uint8_t>> required_bytes(const Invocation& call, std::string_view key,
                                               std::size_t limit);
// A member that must be an object, or absent/null.
Read<bool> object_or_absent(const Invocation& call, std::string_view key);

}  // namespace webshell::modules::resource_args
