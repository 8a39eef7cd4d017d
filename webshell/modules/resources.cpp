// The table of page-held resource handles.
#include "modules/resources.h"

namespace webshell::modules {

ResourceTable::Id ResourceTable::add(std::string_view owner, std::shared_ptr<void> resource,
                                     std::string kind) {
  const Id id = next_++;
  entries_.emplace(id, Entry{std::string(owner), std::move(kind), std::move(resource)});
  return id;
}

std::shared_ptr<void> ResourceTable::find(std::string_view owner, Id id,
                                          std::string_view kind) const {
  auto it = entries_.find(id);
  if (it == entries_.end() || it->second.owner != owner || it->second.kind != kind) return {};
  return it->second.resource;
}

std::expected<std::map<ResourceTable::Id, ResourceTable::Entry>::const_iterator, std::string>
ResourceTable::owned(std::string_view owner, Id id) const {
  auto it = entries_.find(id);
  if (it == entries_.end())
    return std::unexpected("resource " + std::to_string(id) +
                           " is not open: it was never created or is already released");
  if (it->second.owner != owner)
    return std::unexpected("resource " + std::to_string(id) + " belongs to another web view");
  return it;
}

std::expected<ResourceTable::Found, std::string> ResourceTable::lookup(
    std::string_view owner, Id id, std::initializer_list<std::string_view> kinds,
    std::string_view what) const {
  const auto found = owned(owner, id);
  if (!found) return std::unexpected(found.error());
  const auto it = *found;
  for (std::string_view kind : kinds)
    if (it->second.kind == kind) return Found{it->second.resource, it->second.kind};
  return std::unexpected("resource " + std::to_string(id) + " is not " + std::string(what));
}

std::vector<ResourceTable::Held> ResourceTable::all_of_kind(std::string_view kind) const {
  std::vector<Held> held;
  for (const auto& [id, entry] : entries_)
    if (entry.kind == kind) held.push_back({id, entry.owner, entry.resource});
  return held;
}

std::optional<ResourceTable::Id> ResourceTable::handle_of(std::string_view owner,
                                                          const void* resource) const {
  for (const auto& [id, entry] : entries_)
    if (entry.owner == owner && entry.resource.get() == resource) return id;
  return std::nullopt;
}

std::expected<void, std::string> ResourceTable::close(std::string_view owner, Id id) {
  const auto found = owned(owner, id);
  if (!found) return std::unexpected(found.error());
  entries_.erase(*found);
  return {};
}

void ResourceTable::forget_webview(std::string_view owner) {
  std::erase_if(entries_, [&](const auto& item) { return item.second.owner == owner; });
}

}  // namespace webshell::modules
