// Strict reading of the access-control data files: objects whose keys are checked against the
// keys the format knows, and typed members with error texts that say where the fault is. Used
// while the configuration is built; no shared state, so any thread.
#pragma once

#include <expected>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <simdjson.h>

namespace webshell::acl::json_fields {

// The element as an object whose every key is one of `known` and appears once.
std::expected<simdjson::dom::object, std::string> object(
    simdjson::dom::element element, std::string_view where,
    std::initializer_list<std::string_view> known);

// A string member; nullopt when absent.
std::expected<std::optional<std::string>, std::string> string(simdjson::dom::object object,
                                                              std::string_view key,
                                                              std::string_view where);

// An array of strings; empty when absent.
std::expected<std::vector<std::string>, std::string> strings(simdjson::dom::object object,
                                                             std::string_view key,
                                                             std::string_view where);

// A boolean member; nullopt when absent.
std::expected<std::optional<bool>, std::string> boolean(simdjson::dom::object object,
                                                        std::string_view key,
                                                        std::string_view where);

// An array member; nullopt when absent.
std::expected<std::optional<simdjson::dom::array>, std::string> array(simdjson::dom::object object,
                                                                      std::string_view key,
                                                                      std::string_view where);

}  // namespace webshell::acl::json_fields
