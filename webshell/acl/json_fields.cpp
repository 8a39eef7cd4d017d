// Strict readers for the access-control data files.
#include "acl/json_fields.h"

#include <algorithm>
#include <set>

namespace webshell::acl::json_fields {

namespace {

std::string at(std::string_view where, std::string_view key) {
  return std::string(where) + ": `" + std::string(key) + "`";
}

std::optional<simdjson::dom::element> member(simdjson::dom::object object, std::string_view key) {
  simdjson::dom::element value;
  if (object.at_key(key).get(value) != simdjson::SUCCESS) return std::nullopt;
  return value;
}

}  // namespace

std::expected<simdjson::dom::object, std::string> object(
    simdjson::dom::element element, std::string_view where,
    std::initializer_list<std::string_view> known) {
  simdjson::dom::object result;
  if (element.get_object().get(result) != simdjson::SUCCESS)
    return std::unexpected(std::string(where) + ": expected a JSON object");
  std::set<std::string_view> seen;
  for (auto field : result) {
    if (std::find(known.begin(), known.end(), field.key) == known.end())
      return std::unexpected(at(where, field.key) + " is not a known key");
    if (!seen.insert(field.key).second)
      return std::unexpected(at(where, field.key) + " appears twice");
  }
  return result;
}

std::expected<std::optional<std::string>, std::string> string(simdjson::dom::object object,
                                                              std::string_view key,
                                                              std::string_view where) {
  auto value = member(object, key);
  if (!value) return std::optional<std::string>();
  std::string_view text;
  if (value->get_string().get(text) != simdjson::SUCCESS)
    return std::unexpected(at(where, key) + " must be a string");
  return std::optional<std::string>(std::string(text));
}

std::expected<std::vector<std::string>, std::string> strings(simdjson::dom::object object,
                                                             std::string_view key,
                                                             std::string_view where) {
  std::vector<std::string> result;
  auto value = member(object, key);
  if (!value) return result;
  simdjson::dom::array items;
  if (value->get_array().get(items) != simdjson::SUCCESS)
    return std::unexpected(at(where, key) + " must be an array of strings");
  for (auto item : items) {
    std::string_view text;
    if (item.get_string().get(text) != simdjson::SUCCESS)
      return std::unexpected(at(where, key) + " must be an array of strings");
    result.emplace_back(text);
  }
  return result;
}

std::expected<std::optional<bool>, std::string> boolean(simdjson::dom::object object,
                                                        std::string_view key,
                                                        std::string_view where) {
  auto value = member(object, key);
  if (!value) return std::optional<bool>();
  bool flag = false;
  if (value->get_bool().get(flag) != simdjson::SUCCESS)
    return std::unexpected(at(where, key) + " must be true or false");
  return std::optional<bool>(flag);
}

std::expected<std::optional<simdjson::dom::array>, std::string> array(simdjson::dom::object object,
                                                                      std::string_view key,
                                                                      std::string_view where) {
  auto value = member(object, key);
  if (!value) return std::optional<simdjson::dom::array>();
  simdjson::dom::array items;
  if (value->get_array().get(items) != simdjson::SUCCESS)
    return std::unexpected(at(where, key) + " must be an array");
  return std::optional<simdjson::dom::array>(items);
}

}  // namespace webshell::acl::json_fields
