// The one shared update record of the installer hand-off, registered in managed state by the
// setup hook and used by the three update commands. Any thread: every access goes through the
// record's mutex.
#pragma once

#include <cstdint>
#include <exception>
#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace orlix {

struct UpdateRecord {
  std::optional<std::filesystem::path> path;  // current download file; empty before any begin
  std::uint64_t total = 0;                    // announced size, 0 = unknown
  std::uint64_t received = 0;                 // bytes appended since the last begin
};

namespace detail {
// What with_lock answers for a body returning R: std::expected<R, std::string>, except that a
// body which already answers std::expected<T, std::string> passes its own answer through.
template <class R>
struct LockedAnswer {
  using type = std::expected<R, std::string>;
};
template <class T>
struct LockedAnswer<std::expected<T, std::string>> {
  using type = std::expected<T, std::string>;
};
}  // namespace detail

class UpdateSlot {
 public:
  static constexpr const char* kPoisoned = "state poisoned";

  // Runs `body(record)` with the record locked. A poisoned record answers "state poisoned"
  // without running it. An exception escaping `body` marks the record poisoned for the rest of
  // the process and answers the failure as text; it never escapes this call. `body` may
  // return void, a value, or a std::expected<T, std::string> (answered as it is).
  template <class Body>
  auto with_lock(Body&& body) ->
      typename detail::LockedAnswer<std::invoke_result_t<Body&, UpdateRecord&>>::type {
    using Returned = std::invoke_result_t<Body&, UpdateRecord&>;
    std::lock_guard lock(mutex_);
    if (poisoned_) return std::unexpected(kPoisoned);
    try {
      if constexpr (std::is_void_v<Returned>) {
        body(record_);
        return {};
      } else {
        return body(record_);
      }
    } catch (const std::exception& e) {
      poisoned_ = true;
      return std::unexpected(std::string("unexpected failure: ") + e.what());
    } catch (...) {
      poisoned_ = true;
      return std::unexpected(std::string("unexpected failure"));
    }
  }

  bool poisoned() const {
    std::lock_guard lock(mutex_);
    return poisoned_;
  }

 private:
  mutable std::mutex mutex_;
  bool poisoned_ = false;
  UpdateRecord record_;
};

}  // namespace orlix
