/*
 * Assembles the window shell's configuration from constants and embedded data, stopping at the
 * first piece that fails and returning that error's text. build_config fills in identity, version,
 * page settings, fallback page and icon, then takes the access table from build_access_table. That
 * helper parses the embedded permission and capability files and hands both lists to
 * AccessTable::build. A caller gets either the complete configuration or an error, never a partly
 * filled value.
 */
#include "shell_config.h"

#include <utility>
#include <vector>

#include "embedded.h"
#include "webshell/acl.h"
#include "webshell/permissions.h"

namespace orlix {

namespace {

constexpr std::size_t kIconSide = 32;

// The module tables of the window shell, then the shell's own permissions (one table, however
// many files hold them), then the capability that grants them.
std::expected<webshell::acl::AccessTable, std::string> build_access_table() {
  auto tables = webshell::permissions::parse_builtin_tables();
  if (!tables) return std::unexpected(tables.error());

  webshell::acl::PermissionTable shell_table;
  // Permissions and sets from every file are moved into the one table, in file order. A parse
  // error is prefixed with the file's name, since the parser is given only the text.
  for (const EmbeddedFile& file : permission_files()) {
    auto table = webshell::acl::parse_permission_table(file.text);
    if (!table) return std::unexpected(std::string(file.name) + ": " + table.error());
    for (auto& permission : table->permissions)
      shell_table.permissions.push_back(std::move(permission));
    for (auto& set : table->sets) shell_table.sets.push_back(std::move(set));
  }
  tables->push_back(std::move(shell_table));

  std::vector<webshell::acl::Capability> capabilities;
  for (const EmbeddedFile& file : capability_files()) {
    auto capability = webshell::acl::parse_capability(file.text);
    if (!capability) return std::unexpected(std::string(file.name) + ": " + capability.error());
    capabilities.push_back(std::move(*capability));
  }
  return webshell::acl::AccessTable::build(*tables, capabilities);
}

}  // namespace

std::expected<webshell::Config, std::string> build_config() {
  webshell::Config config;
  config.identifier = std::string(kIdentifier);

  auto version = webshell::SemVer::parse(kVersion);
  if (!version)
    return std::unexpected("version \"" + std::string(kVersion) + "\": " + version.error());
  config.package = {
      .product_name = std::string(kProductName),
      .version = std::move(*version),
  };

  config.script_interface = true;
  config.freeze_prototype = false;
  config.content_security_policy.clear();

  // The frontend directory ../dist-stub holds one page, packaged as "/index.html".
  config.assets.add(
      {.path = "/index.html", .mime_type = "text/html", .brotli = kFallbackPageBrotli});

  // 32 * 32 pixels of 4 bytes make 4096 bytes. Only the size is compared, so an icon with another
  // channel order would pass.
  if (kDefaultIconRgba.size() != kIconSide * kIconSide * 4)
    return std::unexpected("the default window icon is not 32x32 RGBA");
  config.default_icon_rgba.assign(kDefaultIconRgba.begin(), kDefaultIconRgba.end());

  config.packaging_kind = "nsis";

  auto access = build_access_table();
  if (!access) return std::unexpected(access.error());
  config.access = std::move(*access);
  return config;
}

}  // namespace orlix
