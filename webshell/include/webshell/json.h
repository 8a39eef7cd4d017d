// A JSON value that a command builds to answer a page: null, a boolean, a whole number (signed
// or unsigned 64-bit), a double, a string, an array or an object. Braced lists build arrays and
// objects as they read: {{"width", 2}, {"height", 1}} is an object (a list whose items are all
// two-item lists that start with a string), {1, 2} an array. An object keeps its members sorted
// by key, the order its text lists them in, and keeps the first of two members with one key.
// text() writes it as compact JSON, with U+FFFD in place of bytes that are not valid UTF-8.
// Plain value type: one value on one thread at a time.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace webshell {

struct JsonInit;

class Json {
 public:
  using Array = std::vector<Json>;
  using Member = std::pair<std::string, Json>;
  using Object = std::vector<Member>;  // sorted by key, keys unique
  // Bytes, written as an array of numbers (0 to 255): an array that takes one byte an item
  // while the answer waits to be written, where an Array would take a Json an item.
  using Bytes = std::vector<std::uint8_t>;

  Json() noexcept = default;
  Json(std::nullptr_t) noexcept {}  // NOLINT(google-explicit-constructor)
  template <class T>
    requires std::same_as<T, bool>
  Json(T value) noexcept : data_(value) {}  // NOLINT(google-explicit-constructor)
  template <std::signed_integral T>
    requires(!std::same_as<T, bool>)
  Json(T value) noexcept : data_(static_cast<std::int64_t>(value)) {}  // NOLINT
  template <std::unsigned_integral T>
    requires(!std::same_as<T, bool>)
  Json(T value) noexcept : data_(static_cast<std::uint64_t>(value)) {}  // NOLINT
  template <std::floating_point T>
  Json(T value) noexcept : data_(static_cast<double>(value)) {}  // NOLINT
  Json(std::string text) noexcept : data_(std::move(text)) {}  // NOLINT
  Json(std::string_view text) : data_(std::string(text)) {}    // NOLINT
  Json(const char* text) : data_(std::string(text)) {}         // NOLINT
  // An array of the items, each made a Json as above.
  template <class T>
    requires std::constructible_from<Json, const T&>
  Json(const std::vector<T>& items) : data_(Array(items.begin(), items.end())) {}  // NOLINT
  Json(Array items) noexcept : data_(std::move(items)) {}                           // NOLINT
  Json(Bytes bytes) noexcept : data_(std::move(bytes)) {}                           // NOLINT
  Json(std::initializer_list<JsonInit> items);                                      // NOLINT

  static Json array(std::initializer_list<JsonInit> items = {});
  static Json object(std::initializer_list<JsonInit> members = {});

  bool is_null() const { return std::holds_alternative<std::nullptr_t>(data_); }
  bool is_string() const { return std::holds_alternative<std::string>(data_); }
  bool is_array() const { return std::holds_alternative<Array>(data_); }
  bool is_object() const { return std::holds_alternative<Object>(data_); }

  // The string, array or object inside, or nullptr for a value of another kind.
  std::string* string() { return std::get_if<std::string>(&data_); }
  const std::string* string() const { return std::get_if<std::string>(&data_); }
  Array* items() { return std::get_if<Array>(&data_); }
  const Array* items() const { return std::get_if<Array>(&data_); }
  Object* members() { return std::get_if<Object>(&data_); }
  const Object* members() const { return std::get_if<Object>(&data_); }

  // Appends to an array; a null value becomes an empty array first. Ignored on other kinds.
  void push_back(Json item);
  // The member `key`, added as null when absent; a null value becomes an empty object first.
  // On a value of any other kind it is first replaced by an empty object.
  Json& operator[](std::string_view key);

  // The value as compact JSON text.
  std::string text() const;

  // Equal kinds with equal contents; whole numbers compare by value across signedness, and
  // bytes equal an array of the same numbers.
  friend bool operator==(const Json& a, const Json& b);

  // The alternatives in the order the text writer and comparisons visit them.
  using Data = std::variant<std::nullptr_t, bool, std::int64_t, std::uint64_t, double,
                            std::string, Array, Object, Bytes>;
  const Data& data() const { return data_; }

 private:
  Data data_;
};

// One item of a braced list that builds a Json. It owns its value so that the list's values are
// moved into the result rather than copied.
struct JsonInit {
  // Never a JsonInit itself: no Json is made from one, so copies and moves stay the defaults.
  template <class T>
    requires std::constructible_from<Json, T&&>
  JsonInit(T&& item)  // NOLINT(google-explicit-constructor,bugprone-forwarding-reference-overload)
      : value(std::forward<T>(item)) {}
  JsonInit(std::initializer_list<JsonInit> items) : value(items) {}  // NOLINT
  mutable Json value;
};

}  // namespace webshell
