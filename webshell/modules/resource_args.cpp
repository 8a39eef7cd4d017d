// Shared argument readers of the image, menu and tray modules.
#include "modules/resource_args.h"

#include <cmath>

namespace webshell::modules::resource_args {

using command_args::invalid;
using command_args::kLargestExactInteger;
using command_args::member;

Read<std::optional<bool>> optional_bool(const Invocation& call, std::string_view key) {
  auto value = member(call, key);
  if (!value) return std::unexpected(value.error());
  if (!*value) return std::optional<bool>();
  const std::optional<bool> flag = (*value)->as_bool();
  if (!flag) return invalid(call, key, "expected true or false");
  return flag;
}

Read<bool> required_bool(const Invocation& call, std::string_view key) {
  auto value = optional_bool(call, key);
  if (!value) return std::unexpected(value.error());
  if (!*value) return invalid(call, key, "missing required key");
  return **value;
}

Read<std::optional<std::uint64_t>> optional_id(const Invocation& call, std::string_view key) {
  auto value = member(call, key);
  if (!value) return std::unexpected(value.error());
  if (!*value) return std::optional<std::uint64_t>();
  auto id = command_args::required_id(call, key);
  if (!id) return std::unexpected(id.error());
  return std::optional<std::uint64_t>(*id);
}

Read<std::vector<std::uint64_t>> required_ids(const Invocation& call, std::string_view key) {
  auto value = member(call, key);
  if (!value) return std::unexpected(value.error());
  if (!*value) return invalid(call, key, "missing required key");
  const std::optional<JsonArray> items = (*value)->as_array();
  if (!items) return invalid(call, key, "expected an array of handles");
  std::vector<std::uint64_t> ids;
  for (const JsonValue item : *items) {
    const std::optional<std::uint64_t> id = item.as_uint64();
    if (!id || *id > kLargestExactInteger)
      return invalid(call, key, "expected an array of handles");
    ids.push_back(*id);
  }
  return ids;
}

Read<std::optional<double>> optional_number(const Invocation& call, std::string_view key) {
  auto value = member(call, key);
  if (!value) return std::unexpected(value.error());
  if (!*value) return std::optional<double>();
  const std::optional<double> number = (*value)->as_double();
  if (!number || !std::isfinite(*number)) return invalid(call, key, "expected a number");
  return number;
}

Read<std::vector<std::uint8_t>> required_bytes(const Invocation& call, std::string_view key,
                                               std::size_t limit) {
  auto value = member(call, key);
  if (!value) return std::unexpected(value.error());
  if (!*value) return invalid(call, key, "missing required key");
  const std::optional<JsonArray> items = (*value)->as_array();
  if (!items) return invalid(call, key, "expected an array of bytes (0 to 255)");
  const std::size_t count = items->size();
  if (count > limit) return invalid(call, key, "more than " + std::to_string(limit) + " bytes");
  std::vector<std::uint8_t> bytes;
  bytes.reserve(count);
  for (const JsonValue item : *items) {
    const std::optional<std::uint64_t> byte = item.as_uint64();
    if (!byte || *byte > 255) return invalid(call, key, "expected an array of bytes (0 to 255)");
    bytes.push_back(static_cast<std::uint8_t>(*byte));
  }
  return bytes;
}

Read<bool> object_or_absent(const Invocation& call, std::string_view key) {
  auto value = member(call, key);
  if (!value) return std::unexpected(value.error());
  if (!*value) return false;
  if ((*value)->type() != JsonValue::Type::object) return invalid(call, key, "expected an object");
  return true;
}

}  // namespace webshell::modules::resource_args
