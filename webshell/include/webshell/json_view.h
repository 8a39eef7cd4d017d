// A read-only view of one value of a parsed JSON document (a command's arguments): its type,
// its scalar readers, member lookup, and iteration over an array's items or an object's
// members. A view is small and copied freely; it, and every string_view it hands out, stays
// valid while the document that made it lives (the call's Args) and is used on the thread
// that reads that document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace webshell {

class JsonValue;
struct JsonMember;
template <class Item>
class JsonItems;
using JsonArray = JsonItems<JsonValue>;
using JsonObject = JsonItems<JsonMember>;

class JsonValue {
 public:
  // A number written without fraction or exponent is an integer: int64 when it fits, else
  // uint64 when it fits that; any other number (1.5, 1e3, 7.0) is a double.
  enum class Type { null, boolean, int64, uint64, double_number, string, array, object };

  JsonValue();  // a JSON null that belongs to no document

  Type type() const;
  bool is_null() const { return type() == Type::null; }

  // nullopt when the value is not of that kind. An integer reads as int64 or uint64 when it
  // fits; any number reads as a double.
  std::optional<bool> as_bool() const;
  std::optional<std::int64_t> as_int64() const;
  std::optional<std::uint64_t> as_uint64() const;
  std::optional<double> as_double() const;
  std::optional<std::string_view> as_string() const;
  std::optional<JsonArray> as_array() const;
  std::optional<JsonObject> as_object() const;

  // The member `key` of an object (the first of that name); nullopt when this is no object
  // or has no such member.
  std::optional<JsonValue> find(std::string_view key) const;

  // The value as compact JSON text.
  std::string to_json() const;

 private:
  friend struct JsonAccess;
  struct Blank {};
  explicit JsonValue(Blank) {}  // storage_ to be written at once
  // The parser's own element, held opaquely (a document pointer and a position in it).
  alignas(void*) unsigned char storage_[2 * sizeof(void*)];
};

struct JsonMember {
  std::string_view key;
  JsonValue value;
};

// The items of an array in order (JsonArray), or the members of an object in the order the
// text wrote them, a repeated key included (JsonObject).
template <class Item>
class JsonItems {
 public:
  class iterator {
   public:
    Item operator*() const;
    iterator& operator++();
    bool operator==(const iterator& other) const;

   private:
    friend struct JsonAccess;
    alignas(void*) unsigned char storage_[2 * sizeof(void*)];
  };

  iterator begin() const;
  iterator end() const;
  std::size_t size() const;

 private:
  friend struct JsonAccess;
  alignas(void*) unsigned char storage_[2 * sizeof(void*)];
};

extern template class JsonItems<JsonValue>;
extern template class JsonItems<JsonMember>;

}  // namespace webshell
