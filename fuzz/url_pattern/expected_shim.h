// Forced in front of every source of this fuzz target (-include). clang 14 cannot compile
// libstdc++ 12's <expected> (it needs conditionally trivial special members, which clang 14
// lacks), so libstdc++ leaves std::expected undefined under clang 14. This supplies the part
// of std::expected that the URL library uses, with the standard's meaning, for this fuzz build
// only. With a compiler that has std::expected the header does nothing.
#pragma once

#include <version>

#if !defined(__cpp_lib_expected)

#include <exception>
#include <new>
#include <type_traits>
#include <utility>

namespace std {

// Builds a minimal tagged union that holds either a result or an error. A failing function wraps
// its error in unexpected, whose type may differ from the final error type, and one of the
// converting constructors of expected turns it into the stored E. A flag set by each constructor
// decides which member is alive, and copying, destruction, value() and value_or() branch on it.
// The accessors operator*, operator-> and error() do not look at the flag, so callers test
// has_value() or the bool conversion first. The void specialisation keeps a plain error member
// instead of a union.
template <class E>
class unexpected {
 public:
  // The first condition keeps this greedy template from taking over copies and moves of unexpected
  // itself.
  template <class Err = E>
    requires(!is_same_v<remove_cvref_t<Err>, unexpected> && is_constructible_v<E, Err>)
  constexpr explicit unexpected(Err&& e) : error_(std::forward<Err>(e)) {}
  constexpr const E& error() const& noexcept { return error_; }
  constexpr E& error() & noexcept { return error_; }
  constexpr E&& error() && noexcept { return std::move(error_); }

 private:
  E error_;
};
// E cannot be deduced through the Err constructor, so this guide is needed to write unexpected(x)
// without arguments. It takes its parameter by value, so a literal decays: unexpected("bad") is an
// unexpected<const char*>.
template <class E>
unexpected(E) -> unexpected<E>;

struct unexpect_t {
  explicit unexpect_t() = default;
};
inline constexpr unexpect_t unexpect{};

template <class E>
class bad_expected_access : public exception {
 public:
  explicit bad_expected_access(E e) : error_(std::move(e)) {}
  const char* what() const noexcept override { return "bad access to std::expected"; }
  const E& error() const& noexcept { return error_; }

 private:
  E error_;
};

template <class T, class E>
class expected {
 public:
  using value_type = T;
  using error_type = E;

  expected()
    requires is_default_constructible_v<T>
      : has_(true) {
    new (&value_) T();
  }
  // Lets a function return a plain T. The conditions leave copies of expected and the in_place_t
  // tag to their own constructors.
  template <class U = T>
    requires(!is_same_v<remove_cvref_t<U>, expected> &&
             !is_same_v<remove_cvref_t<U>, in_place_t> && is_constructible_v<T, U>)
  expected(U&& v) : has_(true) {
    new (&value_) T(std::forward<U>(v));
  }
  template <class G>
    requires is_constructible_v<E, const G&>
  expected(const unexpected<G>& u) : has_(false) {
    new (&error_) E(u.error());
  }
  // G may differ from E: an unexpected<const char*> can fill an expected whose error is a
  // std::string.
  template <class G>
    requires is_constructible_v<E, G>
  expected(unexpected<G>&& u) : has_(false) {
    new (&error_) E(std::move(u).error());
  }
  template <class... Args>
  explicit expected(unexpect_t, Args&&... args) : has_(false) {
    new (&error_) E(std::forward<Args>(args)...);
  }
  template <class... Args>
  explicit expected(in_place_t, Args&&... args) : has_(true) {
    new (&value_) T(std::forward<Args>(args)...);
  }
  expected(const expected& o) : has_(o.has_) {
    if (has_) {
      new (&value_) T(o.value_);
    } else {
      new (&error_) E(o.error_);
    }
  }
  // The source keeps its flag, so its destructor still destroys the moved-from member that it
  // holds.
  expected(expected&& o) noexcept(is_nothrow_move_constructible_v<T> &&
                                  is_nothrow_move_constructible_v<E>)
      : has_(o.has_) {
    if (has_) {
      new (&value_) T(std::move(o.value_));
    } else {
      new (&error_) E(std::move(o.error_));
    }
  }
  expected& operator=(const expected& o) {
    // Without this test, self-assignment would destroy the very member that is about to be copied.
    if (this != &o) {
      destroy();
      new (this) expected(o);
    }
    return *this;
  }
  expected& operator=(expected&& o) noexcept(is_nothrow_move_constructible_v<T> &&
                                             is_nothrow_move_constructible_v<E>) {
    if (this != &o) {
      destroy();
      new (this) expected(std::move(o));
    }
    return *this;
  }
  template <class U = T>
    requires(!is_same_v<remove_cvref_t<U>, expected> && is_constructible_v<T, U>)
  expected& operator=(U&& v) {
    destroy();
    new (this) expected(std::forward<U>(v));
    return *this;
  }
  // The parameter is a separate object, made before destroy() runs, so an error copied out of this
  // same expected survives the assignment.
  template <class G>
  expected& operator=(unexpected<G> u) {
    destroy();
    new (this) expected(std::move(u));
    return *this;
  }
  ~expected() { destroy(); }

  constexpr bool has_value() const noexcept { return has_; }
  constexpr explicit operator bool() const noexcept { return has_; }
  T* operator->() noexcept { return &value_; }
  const T* operator->() const noexcept { return &value_; }
  T& operator*() & noexcept { return value_; }
  const T& operator*() const& noexcept { return value_; }
  T&& operator*() && noexcept { return std::move(value_); }
  // Unlike operator*, this checks the flag and throws with a copy of the error.
  T& value() & {
    if (!has_) throw bad_expected_access<E>(error_);
    return value_;
  }
  const T& value() const& {
    if (!has_) throw bad_expected_access<E>(error_);
    return value_;
  }
  T&& value() && {
    if (!has_) throw bad_expected_access<E>(error_);
    return std::move(value_);
  }
  E& error() & noexcept { return error_; }
  const E& error() const& noexcept { return error_; }
  E&& error() && noexcept { return std::move(error_); }
  template <class U>
  T value_or(U&& fallback) const& {
    return has_ ? value_ : static_cast<T>(std::forward<U>(fallback));
  }

 private:
  // Leaves has_ as it was, so the caller must build a new object in place at once or be ending the
  // lifetime, as the destructor is.
  void destroy() {
    if (has_) {
      value_.~T();
    } else {
      error_.~E();
    }
  }
  bool has_;
  // The union neither constructs nor destroys its members, hence the placement new in each
  // constructor and the explicit destructor calls in destroy().
  union {
    T value_;
    E error_;
  };
};

template <class E>
class expected<void, E> {
 public:
  using value_type = void;
  using error_type = E;
  expected() : has_(true) {}
  template <class G>
  expected(const unexpected<G>& u) : has_(false), error_(u.error()) {}
  template <class G>
  expected(unexpected<G>&& u) : has_(false), error_(std::move(u).error()) {}
  constexpr bool has_value() const noexcept { return has_; }
  constexpr explicit operator bool() const noexcept { return has_; }
  void operator*() const noexcept {}
  void value() const {
    if (!has_) throw bad_expected_access<E>(error_);
  }
  const E& error() const& noexcept { return error_; }
  E& error() & noexcept { return error_; }

 private:
  bool has_;
  // Exists on success too, so E must be default constructible here; error() then reads that
  // default value.
  E error_{};
};

}  // namespace std

#endif
