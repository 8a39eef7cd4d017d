#include "real_tables.h"

#include <string_view>
#include <vector>

#include "webshell/permissions.h"

namespace acl_test {

extern const std::string_view kCapability;
extern const std::string_view kCommandPermissions;

std::expected<webshell::acl::AccessTable, std::string> build_real_table() {
  auto tables = webshell::permissions::parse_builtin_tables();
  if (!tables) return std::unexpected(tables.error());
  auto own = webshell::acl::parse_permission_table(kCommandPermissions);
  if (!own) return std::unexpected("commands.json: " + own.error());
  tables->push_back(std::move(*own));
  auto capability = webshell::acl::parse_capability(kCapability);
  if (!capability) return std::unexpected("main.json: " + capability.error());
  const std::vector<webshell::acl::Capability> capabilities{std::move(*capability)};
  return webshell::acl::AccessTable::build(*tables, capabilities);
}

}  // namespace acl_test
