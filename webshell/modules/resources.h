// Handles on native objects that pages hold (images, menus, tray icons): each handle belongs
// to the web view that created it, is never reused, and may be released only by that web view.
// UI thread only.
#pragma once

#include <cstdint>
#include <expected>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace webshell::modules {

class ResourceTable {
 public:
  using Id = std::uint64_t;

  // Keeps `resource` for the web view `owner`; the answer is its handle (1, 2, ...).
  Id add(std::string_view owner, std::shared_ptr<void> resource, std::string kind);

  // The resource when `owner` holds the handle and it is of `kind`; nullptr otherwise.
  template <class T>
  std::shared_ptr<T> get(std::string_view owner, Id id, std::string_view kind) const {
    return std::static_pointer_cast<T>(find(owner, id, kind));
  }
  std::shared_ptr<void> find(std::string_view owner, Id id, std::string_view kind) const;

  // The resource behind a handle that a page passed, with a text that says why when it is
  // refused: never handed out or released, held by another web view, or of another kind.
  // `kinds` lists the accepted kinds (one of them); `what` names them in the text ("an image").
  struct Found {
    std::shared_ptr<void> resource;
    std::string_view kind;
  };
  std::expected<Found, std::string> lookup(std::string_view owner, Id id,
                                           std::initializer_list<std::string_view> kinds,
                                           std::string_view what) const;
  template <class T>
  std::expected<std::shared_ptr<T>, std::string> use(std::string_view owner, Id id,
                                                     std::string_view kind,
                                                     std::string_view what) const {
    auto found = lookup(owner, id, {kind}, what);
    if (!found) return std::unexpected(std::move(found.error()));
    return std::static_pointer_cast<T>(found->resource);
  }

  // Every open handle of `kind`, by any web view, in handle order.
  struct Held {
    Id id;
    std::string owner;
    std::shared_ptr<void> resource;
  };
  std::vector<Held> all_of_kind(std::string_view kind) const;

  // The handle that `owner` holds on `resource`, if it holds one.
  std::optional<Id> handle_of(std::string_view owner, const void* resource) const;

  // Releases the handle. Refused, with a text that says why, when the handle was never
  // handed out, is already released, or belongs to another web view.
  std::expected<void, std::string> close(std::string_view owner, Id id);

  // The web view's document was replaced: its handles are released.
  void forget_webview(std::string_view owner);

  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::string owner;
    std::string kind;
    std::shared_ptr<void> resource;
  };
  Id next_ = 1;
  std::map<Id, Entry> entries_;
  // The entry `id` when `owner` holds it; else the text that says why the page cannot use it.
  std::expected<std::map<Id, Entry>::const_iterator, std::string> owned(std::string_view owner,
                                                                        Id id) const;
};

}  // namespace webshell::modules
