// Reading one permission table from its JSON data file.
#include <set>

#include "acl/json_fields.h"
#include "acl/names.h"
#include "webshell/acl.h"

namespace webshell::acl {

namespace {

using Error = std::unexpected<std::string>;

// How a table's names become the names that the rest of the system sees.
struct Qualifier {
  std::string module;

  std::string identifier(std::string_view local) const {
    if (module.empty()) return std::string(local);
    if (module == "core") return "core:" + std::string(local);
    return "core:" + module + ":" + std::string(local);
  }
  std::string command(std::string_view name) const {
    if (module.empty()) return std::string(name);
    return "plugin:" + module + "|" + std::string(name);
  }
  std::string member(std::string_view name) const {
    return name.find(':') != std::string_view::npos ? std::string(name) : identifier(name);
  }
};

std::expected<std::vector<std::string>, std::string> commands(simdjson::dom::object object,
                                                              std::string_view key,
                                                              const Qualifier& qualify,
                                                              std::string_view where) {
  auto names = json_fields::strings(object, key, where);
  if (!names) return Error(names.error());
  std::vector<std::string> result;
  for (const auto& name : *names) {
    if (!names::valid_command(name))
      return Error(std::string(where) + ": `" + std::string(key) + "` holds \"" + name +
                   "\", which is not a command name (lower-case letters, digits, \"_\")");
    result.push_back(qualify.command(name));
  }
  return result;
}

std::expected<Permission, std::string> read_permission(simdjson::dom::element element,
                                                       const Qualifier& qualify,
                                                       std::string_view where) {
  auto object = json_fields::object(element, where, {"identifier", "description", "allow", "deny"});
  if (!object) return Error(object.error());
  auto identifier = json_fields::string(*object, "identifier", where);
  if (!identifier) return Error(identifier.error());
  if (!*identifier || !names::valid_identifier(**identifier))
    return Error(std::string(where) +
                 ": needs an `identifier` of lower-case letters, digits and \"-\"");
  if (auto description = json_fields::string(*object, "description", where); !description)
    return Error(description.error());
  const std::string here = std::string(where) + " \"" + **identifier + "\"";
  auto allow = commands(*object, "allow", qualify, here);
  if (!allow) return Error(allow.error());
  auto deny = commands(*object, "deny", qualify, here);
  if (!deny) return Error(deny.error());
  return Permission{qualify.identifier(**identifier), std::move(*allow), std::move(*deny)};
}

std::expected<PermissionSet, std::string> read_set(simdjson::dom::element element,
                                                   const Qualifier& qualify,
                                                   std::string_view where) {
  auto object = json_fields::object(element, where, {"identifier", "description", "permissions"});
  if (!object) return Error(object.error());
  auto identifier = json_fields::string(*object, "identifier", where);
  if (!identifier) return Error(identifier.error());
  if (!*identifier || !names::valid_identifier(**identifier))
    return Error(std::string(where) +
                 ": needs an `identifier` of lower-case letters, digits and \"-\"");
  const std::string here = std::string(where) + " \"" + **identifier + "\"";
  auto description = json_fields::string(*object, "description", here);
  if (!description) return Error(description.error());
  auto members = json_fields::strings(*object, "permissions", here);
  if (!members) return Error(members.error());
  PermissionSet set{qualify.identifier(**identifier), description->value_or(""), {}};
  for (const auto& member : *members) {
    if (!names::valid_qualified_identifier(member))
      return Error(here + ": \"" + member + "\" is not a permission identifier");
    set.permissions.push_back(qualify.member(member));
  }
  return set;
}

}  // namespace

std::expected<PermissionTable, std::string> parse_permission_table(std::string_view json) {
  simdjson::dom::parser parser;
  const simdjson::padded_string text(json);
  simdjson::dom::element root;
  if (auto error = parser.parse(text).get(root); error != simdjson::SUCCESS)
    return Error(std::string("permission table: not valid JSON: ") +
                 simdjson::error_message(error));
  auto object = json_fields::object(root, "permission table",
                                    {"module", "description", "permissions", "sets"});
  if (!object) return Error(object.error());

  auto module = json_fields::string(*object, "module", "permission table");
  if (!module) return Error(module.error());
  if (*module && !names::valid_module(**module))
    return Error("permission table: `module` \"" + **module +
                 "\" is not a module name (lower-case letters, digits, \"-\", \"_\")");
  if (auto description = json_fields::string(*object, "description", "permission table");
      !description)
    return Error(description.error());

  PermissionTable table;
  table.module = module->value_or("");
  const Qualifier qualify{table.module};
  const std::string where =
      table.module.empty() ? std::string("permission table") : "permission table " + table.module;
  std::set<std::string> identifiers;

  auto permissions = json_fields::array(*object, "permissions", where);
  if (!permissions) return Error(permissions.error());
  if (*permissions) {
    for (auto element : **permissions) {
      auto permission = read_permission(element, qualify, where + ": permission");
      if (!permission) return Error(permission.error());
      if (!identifiers.insert(permission->identifier).second)
        return Error(where + ": \"" + permission->identifier + "\" is defined twice");
      table.permissions.push_back(std::move(*permission));
    }
  }
  auto sets = json_fields::array(*object, "sets", where);
  if (!sets) return Error(sets.error());
  if (*sets) {
    for (auto element : **sets) {
      auto set = read_set(element, qualify, where + ": set");
      if (!set) return Error(set.error());
      if (!identifiers.insert(set->identifier).second)
        return Error(where + ": \"" + set->identifier + "\" is defined twice");
      table.sets.push_back(std::move(*set));
    }
  }
  return table;
}

}  // namespace webshell::acl
