// Reading one capability from its JSON data file.
#include "acl/json_fields.h"
#include "acl/names.h"
#include "webshell/acl.h"

namespace webshell::acl {

std::expected<Capability, std::string> parse_capability(std::string_view json) {
  using Error = std::unexpected<std::string>;
  simdjson::dom::parser parser;
  const simdjson::padded_string text(json);
  simdjson::dom::element root;
  if (auto error = parser.parse(text).get(root); error != simdjson::SUCCESS)
    return Error(std::string("capability: not valid JSON: ") + simdjson::error_message(error));
  auto object = json_fields::object(
      root, "capability",
      {"identifier", "description", "windows", "webviews", "local", "remote", "permissions"});
  if (!object) return Error(object.error());

  auto identifier = json_fields::string(*object, "identifier", "capability");
  if (!identifier) return Error(identifier.error());
  if (!*identifier || !names::valid_identifier(**identifier))
    return Error("capability: needs an `identifier` of lower-case letters, digits and \"-\"");

  Capability capability;
  capability.identifier = **identifier;
  const std::string where = "capability \"" + capability.identifier + "\"";
  auto description = json_fields::string(*object, "description", where);
  if (!description) return Error(description.error());
  capability.description = description->value_or("");
  auto windows = json_fields::strings(*object, "windows", where);
  if (!windows) return Error(windows.error());
  capability.windows = std::move(*windows);
  auto webviews = json_fields::strings(*object, "webviews", where);
  if (!webviews) return Error(webviews.error());
  capability.webviews = std::move(*webviews);
  auto local = json_fields::boolean(*object, "local", where);
  if (!local) return Error(local.error());
  capability.local = local->value_or(false);
  auto remote = json_fields::strings(*object, "remote", where);
  if (!remote) return Error(remote.error());
  capability.remote = std::move(*remote);
  auto permissions = json_fields::strings(*object, "permissions", where);
  if (!permissions) return Error(permissions.error());
  for (const auto& permission : *permissions)
    if (!names::valid_qualified_identifier(permission))
      return Error(where + ": \"" + permission + "\" is not a permission identifier");
  capability.permissions = std::move(*permissions);
  return capability;
}

}  // namespace webshell::acl
