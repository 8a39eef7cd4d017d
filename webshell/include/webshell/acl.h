// Access control for page calls: permission tables (per module, with default sets), the
// capabilities that bind windows and caller origins to permissions, and the grant table that
// results. Built once while the configuration is built; read-only afterwards and then safe to
// judge from any thread.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "webshell/url/glob.h"
#include "webshell/url/url_pattern.h"

namespace webshell::acl {

struct Permission {
  std::string identifier;              // qualified: "core:window:allow-title", "allow-tts-speak"
  std::vector<std::string> allow;      // command names as the bridge sees them
  std::vector<std::string> deny;
};

struct PermissionSet {
  std::string identifier;              // "core:window:default"
  std::string description;
  std::vector<std::string> permissions;  // qualified identifiers of permissions or sets
};

// One module's table, as read from its data file. The file writes identifiers and command
// names unqualified; parsing qualifies them: a module "window" table's "allow-title" becomes
// "core:window:allow-title" and its command "title" becomes "plugin:window|title"; the "core"
// table's "default" becomes "core:default"; a table without a module (the application's own)
// keeps both as written. A set member that holds a ":" is taken as already qualified.
struct PermissionTable {
  std::string module;                  // "window", "core", or "" for the application's own
  std::vector<Permission> permissions;
  std::vector<PermissionSet> sets;     // the default set, when there is one, is among these
};

// Reads a table (JSON). Unknown keys, malformed identifiers or command names and duplicates are
// errors with a text that says where. Configuration thread (or any thread: no shared state).
std::expected<PermissionTable, std::string> parse_permission_table(std::string_view json);

struct Capability {
  std::string identifier;
  std::string description;
  std::vector<std::string> windows;    // glob patterns on window labels
  std::vector<std::string> webviews;   // glob patterns on web view labels
  bool local = false;                  // documents from the packaged assets
  std::vector<std::string> remote;     // URL pattern texts, in order
  std::vector<std::string> permissions;
};

// Reads a capability (JSON); the same strictness as parse_permission_table. Patterns are only
// compiled by AccessTable::build.
std::expected<Capability, std::string> parse_capability(std::string_view json);

// Compiles a capability's remote pattern text: the text is split into its components, a
// missing, empty or "/" pathname and a missing or empty search or hash become "*", and the
// result is compiled by the URL Pattern rules. So "https://host" matches every https address
// on that host, at any path, with any query and fragment.
std::expected<url::URLPattern, std::string> compile_remote_pattern(std::string_view text);

struct GrantEntry {
  bool local = false;                  // true: fits local callers; false: `remote` decides
  std::string remote_text;             // the pattern as written (empty for local)
  std::optional<url::URLPattern> remote;
  std::vector<url::Glob> windows;
  std::vector<url::Glob> webviews;
};

struct CommandGrants {
  std::string command;
  std::vector<GrantEntry> entries;     // in grant order
};

class AccessTable {
 public:
  // Expands permission sets recursively, appends one entry per (command, context) in context
  // order (local first, then the remote patterns as listed), and compiles every pattern.
  // Fails with a clear text when a permission or set is unknown or a pattern does not compile.
  static std::expected<AccessTable, std::string> build(std::span<const PermissionTable> tables,
                                                       std::span<const Capability> capabilities);

  // Judges one page call. `origin` is the caller's Origin header (nullopt when the request had
  // none); "null" and every origin outside the grants are refused. A caller is local when its
  // origin is the asset scheme's origin (kAssetOrigin), remote otherwise. A command that the
  // deny table holds is refused whatever the caller. An entry matches when one of its window
  // globs matches `window_label` or one of its web view globs matches `webview_label`, and its
  // context fits the caller. Names are compared byte for byte. Never compiles a pattern; safe
  // from any thread once built.
  bool allows(std::string_view command, std::string_view window_label,
              std::string_view webview_label, std::optional<std::string_view> origin) const;

  // Whether the caller may call at least one command that is not denied: the same judgement
  // as allows(), for things a trusted document may do beyond calls (such as starting a
  // download without a click).
  bool grants_any_command(std::string_view window_label, std::string_view webview_label,
                          std::optional<std::string_view> origin) const;

  const std::vector<CommandGrants>& grants() const { return grants_; }
  const std::vector<CommandGrants>& denies() const { return denies_; }

 private:
  static bool fits(const CommandGrants& grants, std::string_view window_label,
                   std::string_view webview_label, std::string_view origin);

  std::vector<CommandGrants> grants_;  // sorted by command for lookup
  std::vector<CommandGrants> denies_;
};

}  // namespace webshell::acl
