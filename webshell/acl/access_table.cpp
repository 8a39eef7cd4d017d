// Building the grant and deny tables from permission tables and capabilities, and judging
// page calls against them.
#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

#include "webshell/acl.h"
#include "webshell/assets.h"

namespace webshell::acl {

namespace {

using Error = std::unexpected<std::string>;

// Both maps hold pointers into the caller's permission tables, so those tables must outlive the
// index and any expansion made from it.
struct Index {
  std::unordered_map<std::string, const Permission*> permissions;
  std::unordered_map<std::string, const PermissionSet*> sets;
};

// Identifiers must be unique across all tables together: emplace leaves an existing key alone and
// reports false, which becomes the error.
std::expected<Index, std::string> index_tables(std::span<const PermissionTable> tables) {
  Index index;
  for (const auto& table : tables) {
    for (const auto& permission : table.permissions)
      if (!index.permissions.emplace(permission.identifier, &permission).second)
        return Error("permission \"" + permission.identifier + "\" is defined twice");
    for (const auto& set : table.sets)
      if (!index.sets.emplace(set.identifier, &set).second)
        return Error("permission set \"" + set.identifier + "\" is defined twice");
  }
  // Permissions and sets share one set of names because a capability lists both in the same way.
  // Expansion::add looks among permissions first, so a set with the same name could never be
  // reached.
  for (const auto& [identifier, set] : index.sets)
    if (index.permissions.contains(identifier))
      return Error("\"" + identifier + "\" names both a permission and a permission set");
  return index;
}

// Expands sets into their permissions, depth first, in the order written; each permission
// appears once however often it is reached.
class Expansion {
 public:
  explicit Expansion(const Index& index) : index_(index) {}

  // Calls itself for the members of a set. The where text names whoever listed the identifier, so
  // an unknown name is reported against the innermost set and not the capability. After an error
  // open_ still holds the unfinished sets, and build discards the expansion.
  std::expected<void, std::string> add(const std::string& identifier, const std::string& where) {
    if (auto it = index_.permissions.find(identifier); it != index_.permissions.end()) {
      if (seen_.insert(identifier).second) result_.push_back(it->second);
      return {};
    }
    auto it = index_.sets.find(identifier);
    if (it == index_.sets.end())
      return Error(where + ": unknown permission or set \"" + identifier + "\"");
    // open_ holds just the sets on the current path. If A lists B and B lists A, the second insert
    // of A fails here, which also stops endless recursion.
    if (!open_.insert(identifier).second)
      return Error("permission set \"" + identifier + "\" contains itself");
    for (const auto& member : it->second->permissions)
      if (auto added = add(member, "permission set \"" + identifier + "\""); !added) return added;
    // Leaving the path makes the set usable again: A may list B and C that both list D, since D is
    // closed before C opens it a second time.
    open_.erase(identifier);
    return {};
  }

  const std::vector<const Permission*>& permissions() const { return result_; }

 private:
  const Index& index_;
  std::set<std::string> seen_;
  std::set<std::string> open_;
  std::vector<const Permission*> result_;
};

struct CompiledCapability {
  std::vector<url::Glob> windows;
  std::vector<url::Glob> webviews;
  std::vector<GrantEntry> contexts;  // one entry per context, without labels
};

// Turns a capability into one entry per context: local plus two remote patterns gives three. With
// neither, the list stays empty, so a granted command gets no entry that could match, while a
// denied one is still recorded.
std::expected<CompiledCapability, std::string> compile(const Capability& capability) {
  const std::string where = "capability \"" + capability.identifier + "\"";
  CompiledCapability compiled;
  for (const auto& text : capability.windows) {
    auto glob = url::Glob::compile(text);
    if (!glob) return Error(where + ": window pattern \"" + text + "\": " + glob.error());
    compiled.windows.push_back(std::move(*glob));
  }
  for (const auto& text : capability.webviews) {
    auto glob = url::Glob::compile(text);
    if (!glob) return Error(where + ": web view pattern \"" + text + "\": " + glob.error());
    compiled.webviews.push_back(std::move(*glob));
  }
  if (capability.local) compiled.contexts.push_back(GrantEntry{true, {}, std::nullopt, {}, {}});
  for (const auto& text : capability.remote) {
    auto pattern = compile_remote_pattern(text);
    if (!pattern) return Error(where + ": " + pattern.error());
    compiled.contexts.push_back(GrantEntry{false, text, std::move(*pattern), {}, {}});
  }
  // Each entry gets its own copy of the label patterns, as fits judges entries one at a time
  // without the capability they came from.
  for (auto& entry : compiled.contexts) {
    entry.windows = compiled.windows;
    entry.webviews = compiled.webviews;
  }
  return compiled;
}

// Collects entries per command, keeping the order in which commands and entries arrive.
class Collector {
 public:
  // The capability is keyed by its position in the input, so two capabilities with the same
  // identifier both contribute their entries.
  void add(std::size_t capability, const std::string& command,
           const std::vector<GrantEntry>& contexts) {
    // A command reached through two permissions of one capability gets its entries once.
    if (!added_.emplace(capability, command).second) return;
    // Stores an index and not a pointer, because commands_ may reallocate as it grows. For a new
    // command the current size is the slot that the next line fills.
    auto [it, inserted] = positions_.try_emplace(command, commands_.size());
    if (inserted) commands_.push_back(CommandGrants{command, {}});
    auto& entries = commands_[it->second].entries;
    entries.insert(entries.end(), contexts.begin(), contexts.end());
  }

  // Sorting by name is what lets find use a binary search. It empties the collector, hence the
  // call on an rvalue.
  std::vector<CommandGrants> sorted() && {
    std::sort(commands_.begin(), commands_.end(),
              [](const CommandGrants& a, const CommandGrants& b) { return a.command < b.command; });
    return std::move(commands_);
  }

 private:
  std::set<std::pair<std::size_t, std::string>> added_;
  std::map<std::string, std::size_t> positions_;
  std::vector<CommandGrants> commands_;
};

// The table must be sorted by command. The lower bound may land on the next larger name, so
// equality is checked before returning; null means the command is absent.
const CommandGrants* find(const std::vector<CommandGrants>& table, std::string_view command) {
  auto it = std::lower_bound(
      table.begin(), table.end(), command,
      [](const CommandGrants& grants, std::string_view name) { return grants.command < name; });
  if (it == table.end() || it->command != command) return nullptr;
  return &*it;
}

// One match in either list is enough. An entry with no window and no web view patterns matches
// nothing.
bool labels_match(const GrantEntry& entry, std::string_view window_label,
                  std::string_view webview_label) {
  for (const auto& glob : entry.windows)
    if (glob.matches(window_label)) return true;
  for (const auto& glob : entry.webviews)
    if (glob.matches(webview_label)) return true;
  return false;
}

}  // namespace

// Stops at the first error, so no partial table is returned. Each capability gets a fresh
// Expansion; a shared one would skip permissions that an earlier capability had already listed.
std::expected<AccessTable, std::string> AccessTable::build(
    std::span<const PermissionTable> tables, std::span<const Capability> capabilities) {
  auto index = index_tables(tables);
  if (!index) return Error(index.error());

  Collector grants;
  Collector denies;
  for (std::size_t i = 0; i < capabilities.size(); ++i) {
    const auto& capability = capabilities[i];
    auto compiled = compile(capability);
    if (!compiled) return Error(compiled.error());
    Expansion expansion(*index);
    for (const auto& identifier : capability.permissions)
      if (auto added = expansion.add(identifier, "capability \"" + capability.identifier + "\"");
          !added)
        return Error(added.error());
    for (const Permission* permission : expansion.permissions()) {
      for (const auto& command : permission->allow) grants.add(i, command, compiled->contexts);
      for (const auto& command : permission->deny) denies.add(i, command, compiled->contexts);
    }
  }

  AccessTable table;
  table.grants_ = std::move(grants).sorted();
  table.denies_ = std::move(denies).sorted();
  return table;
}

bool AccessTable::allows(std::string_view command, std::string_view window_label,
                         std::string_view webview_label,
                         std::optional<std::string_view> origin) const {
  if (!origin) return false;
  // A deny counts by its presence alone: its labels and contexts are not consulted, so one
  // capability denying a command blocks it for every window and origin.
  if (find(denies_, command)) return false;
  const CommandGrants* grants = find(grants_, command);
  if (!grants) return false;
  return fits(*grants, window_label, webview_label, *origin);
}

// Applies the same rules as allows to each granted command, and stops at the first that passes.
bool AccessTable::grants_any_command(std::string_view window_label,
                                     std::string_view webview_label,
                                     std::optional<std::string_view> origin) const {
  if (!origin) return false;
  for (const auto& grants : grants_)
    if (!find(denies_, grants.command) && fits(grants, window_label, webview_label, *origin))
      return true;
  return false;
}

bool AccessTable::fits(const CommandGrants& grants, std::string_view window_label,
                       std::string_view webview_label, std::string_view origin) {
  // The asset origin is judged by local entries only, and any other origin by remote entries only,
  // so a broad remote pattern does not cover the app's own pages.
  const bool local = origin == kAssetOrigin;
  for (const auto& entry : grants.entries) {
    // Labels first: a glob test is far cheaper than a URL pattern test.
    if (!labels_match(entry, window_label, webview_label)) continue;
    // Testing local first also guards the dereference below: compile gives a pattern to every
    // entry that is not local, and none to the local one.
    if (entry.local) {
      if (local) return true;
    } else if (!local && entry.remote->test(origin)) {
      return true;
    }
  }
  return false;
}

}  // namespace webshell::acl
