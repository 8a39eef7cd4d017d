// plugin:path: the well-known directories and path texts.
#include <array>
#include <filesystem>
#include <system_error>

#include "webshell/command_args.h"
#include "modules/module_commands.h"
#include "modules/path_text.h"
#include "modules/user_directories.h"

namespace webshell::modules {

namespace {

using json = webshell::Json;

// {directory, path?}: the directory by name ("appData", "download", ...), with `path` joined
// below it when given.
CommandResult resolve_directory(const Invocation& call, ModuleContext& context) {
  auto name = command_args::required_string(call, "directory");
  if (!name) return std::unexpected(name.error());
  auto below = command_args::optional_string(call, "path");
  if (!below) return std::unexpected(below.error());
  if (!is_directory_name(*name))
    return std::unexpected(bridge_error::invalid_argument(call.command, "directory",
                                                          "unknown directory \"" + *name + "\""));
  auto dir = user_directory(*name, context.app.identifier);
  if (!dir) return std::unexpected(dir.error());
  if (!*below || (*below)->empty()) return json(*dir);
  const std::array<std::string, 2> parts{*dir, **below};
  return json(path_text::join(parts));
}

// {paths}: from the working directory when no part is absolute.
CommandResult resolve(const Invocation& call, ModuleContext&) {
  auto parts = command_args::required_strings(call, "paths");
  if (!parts) return std::unexpected(parts.error());
  std::error_code error;
  const std::string cwd = std::filesystem::current_path(error).string();
  return json(path_text::resolve(*parts, error ? "/" : cwd));
}

CommandResult normalize(const Invocation& call, ModuleContext&) {
  auto path = command_args::required_string(call, "path");
  if (!path) return std::unexpected(path.error());
  return json(path_text::normalize(*path));
}

CommandResult join(const Invocation& call, ModuleContext&) {
  auto parts = command_args::required_strings(call, "paths");
  if (!parts) return std::unexpected(parts.error());
  return json(path_text::join(*parts));
}

CommandResult dirname(const Invocation& call, ModuleContext&) {
  auto path = command_args::required_string(call, "path");
  if (!path) return std::unexpected(path.error());
  return json(path_text::dirname(*path));
}

CommandResult extname(const Invocation& call, ModuleContext&) {
  auto path = command_args::required_string(call, "path");
  if (!path) return std::unexpected(path.error());
  return json(path_text::extname(*path));
}

// {path, ext?}: the last part, without `ext` when it ends with it.
CommandResult basename(const Invocation& call, ModuleContext&) {
  auto path = command_args::required_string(call, "path");
  if (!path) return std::unexpected(path.error());
  auto ext = command_args::optional_string(call, "ext");
  if (!ext) return std::unexpected(ext.error());
  return json(path_text::basename(*path, ext->value_or("")));
}

CommandResult is_absolute(const Invocation& call, ModuleContext&) {
  auto path = command_args::required_string(call, "path");
  if (!path) return std::unexpected(path.error());
  return json(path_text::is_absolute(*path));
}

}  // namespace

std::span<const ModuleCommand> path_commands() {
  static constexpr std::array<ModuleCommand, 8> commands{{
      {"resolve_directory", resolve_directory},
      {"resolve", resolve},
      {"normalize", normalize},
      {"join", join},
      {"dirname", dirname},
      {"extname", extname},
      {"basename", basename},
      {"is_absolute", is_absolute},
  }};
  return commands;
}

}  // namespace webshell::modules
