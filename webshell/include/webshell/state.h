// Managed state: one object per type for the life of the application, reached by command
// bodies through their type. Registration and lookup are safe from any thread; the objects
// themselves guard their own data.
#pragma once

#include <any>
#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace webshell {

class ManagedState {
 public:
  // Stores `value` under its type. An object of that type already registered stays in place
  // and `value` is dropped; the answer says whether `value` was kept.
  template <class T>
  bool manage(std::unique_ptr<T> value) {
    std::lock_guard lock(mutex_);
    auto [it, inserted] = objects_.try_emplace(std::type_index(typeid(T)));
    if (inserted) it->second = std::shared_ptr<T>(std::move(value));
    return inserted;
  }
  // For types that can be moved (a type holding a mutex goes through the unique_ptr form).
  template <class T>
  bool manage(T value) {
    return manage(std::make_unique<T>(std::move(value)));
  }

  // The registered object of type T, or nullptr when none was registered.
  template <class T>
  T* get() const {
    std::lock_guard lock(mutex_);
    auto it = objects_.find(std::type_index(typeid(T)));
    if (it == objects_.end()) return nullptr;
    return std::static_pointer_cast<T>(it->second).get();
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> objects_;
};

}  // namespace webshell
