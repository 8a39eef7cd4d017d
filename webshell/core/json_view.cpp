// The JSON views over simdjson's DOM elements.
#include "webshell/json_view.h"

#include "core/json_access.h"

namespace webshell {

namespace dom = simdjson::dom;

namespace {

// The value of a view made without a document: a null of a document of its own, parsed once
// and only read after (by any thread).
dom::element null_element() {
  static const dom::element element = [] {
    // Static as well, because the element points into the document that the parser owns and would
    // dangle once the parser is gone.
    static dom::parser parser;
    return parser.parse(simdjson::padded_string(std::string_view("null"))).value();
  }();
  return element;
}

}  // namespace

// A default view thus refers to a real null that lives as long as the process, and the accessors
// need no check for an empty view.
JsonValue::JsonValue() : JsonValue(json_value_of(null_element())) {}

JsonValue::Type JsonValue::type() const {
  switch (element_of(*this).type()) {
    case dom::element_type::ARRAY:
      return Type::array;
    case dom::element_type::OBJECT:
      return Type::object;
    case dom::element_type::INT64:
      return Type::int64;
    case dom::element_type::UINT64:
      return Type::uint64;
    case dom::element_type::DOUBLE:
      return Type::double_number;
    case dom::element_type::STRING:
      return Type::string;
    case dom::element_type::BOOL:
      return Type::boolean;
    // Null leaves the switch for the return below, which also gives the function a result on every
    // path.
    case dom::element_type::NULL_VALUE:
      break;
  }
  return Type::null;
}

namespace {

// Turns simdjson's error codes into an empty optional, so a wrong type or an out-of-range number
// is an ordinary outcome for the caller. The value is read only after success; get takes an
// rvalue, hence the move.
template <class T, class Result>
std::optional<T> value_or_none(Result result) {
  T value;
  if (std::move(result).get(value) != simdjson::SUCCESS) return std::nullopt;
  return value;
}

}  // namespace

std::optional<bool> JsonValue::as_bool() const {
  return value_or_none<bool>(element_of(*this).get_bool());
}
// An unsigned number fits up to 9223372036854775807, one more gives none; a double gives none even
// when whole, such as 1.0.
std::optional<std::int64_t> JsonValue::as_int64() const {
  return value_or_none<std::int64_t>(element_of(*this).get_int64());
}
// Negative numbers give none.
std::optional<std::uint64_t> JsonValue::as_uint64() const {
  return value_or_none<std::uint64_t>(element_of(*this).get_uint64());
}
// Integers are converted too, and large ones may round: 9007199254740993 becomes 9007199254740992.
std::optional<double> JsonValue::as_double() const {
  return value_or_none<double>(element_of(*this).get_double());
}
// The view points into the document's own string storage, so it must not outlive the document.
std::optional<std::string_view> JsonValue::as_string() const {
  return value_or_none<std::string_view>(element_of(*this).get_string());
}

std::optional<JsonArray> JsonValue::as_array() const {
  dom::array array;
  if (element_of(*this).get_array().get(array) != simdjson::SUCCESS) return std::nullopt;
  return JsonAccess::wrap<JsonArray>(array);
}

std::optional<JsonObject> JsonValue::as_object() const {
  dom::object object;
  if (element_of(*this).get_object().get(object) != simdjson::SUCCESS) return std::nullopt;
  return JsonAccess::wrap<JsonObject>(object);
}

// None means that this is not an object or lacks the key; a member that is present with the value
// null comes back as a view of type null. The lookup scans the members in turn, so repeated
// lookups in a large object add up.
std::optional<JsonValue> JsonValue::find(std::string_view key) const {
  dom::object object;
  if (element_of(*this).get_object().get(object) != simdjson::SUCCESS) return std::nullopt;
  dom::element member;
  if (object.at_key(key).get(member) != simdjson::SUCCESS) return std::nullopt;
  return json_value_of(member);
}

std::string JsonValue::to_json() const { return simdjson::to_string(element_of(*this)); }

// -- arrays and objects ---------------------------------------------------------------------

namespace {

// Maps a public item type to its simdjson container and to the way an item is read from an
// iterator. The primary template has no definition, so an unsupported item type fails to compile.
template <class Item>
struct Native;
template <>
struct Native<JsonValue> {
  using Range = dom::array;
  static JsonValue item(const dom::array::iterator& at) { return json_value_of(*at); }
};
template <>
struct Native<JsonMember> {
  using Range = dom::object;
  static JsonMember item(const dom::object::iterator& at) {
    return {at.key(), json_value_of(at.value())};
  }
};

template <class Item>
using NativeRange = typename Native<Item>::Range;
template <class Item>
using NativeIterator = typename NativeRange<Item>::iterator;

}  // namespace

// Returns a freshly built item, not a reference into the document.
template <class Item>
Item JsonItems<Item>::iterator::operator*() const {
  return Native<Item>::item(JsonAccess::unwrap<NativeIterator<Item>>(*this));
}
template <class Item>
typename JsonItems<Item>::iterator& JsonItems<Item>::iterator::operator++() {
  // The storage holds raw bytes of the native iterator, so it is copied out, advanced and wrapped
  // again.
  auto native = JsonAccess::unwrap<NativeIterator<Item>>(*this);
  ++native;
  *this = JsonAccess::wrap<iterator>(native);
  return *this;
}
// Compares positions, so both iterators must come from the same container.
template <class Item>
bool JsonItems<Item>::iterator::operator==(const iterator& other) const {
  return JsonAccess::unwrap<NativeIterator<Item>>(*this) ==
         JsonAccess::unwrap<NativeIterator<Item>>(other);
}
template <class Item>
typename JsonItems<Item>::iterator JsonItems<Item>::begin() const {
  return JsonAccess::wrap<iterator>(JsonAccess::unwrap<NativeRange<Item>>(*this).begin());
}
template <class Item>
typename JsonItems<Item>::iterator JsonItems<Item>::end() const {
  return JsonAccess::wrap<iterator>(JsonAccess::unwrap<NativeRange<Item>>(*this).end());
}
// simdjson saturates this count at 16777215, so for larger containers only iteration gives the
// true number.
template <class Item>
std::size_t JsonItems<Item>::size() const {
  return JsonAccess::unwrap<NativeRange<Item>>(*this).size();
}

// The member templates are defined in this source, so these instantiations supply them to other
// sources. A new item type needs a Native specialization and a line here.
template class JsonItems<JsonValue>;
template class JsonItems<JsonMember>;

}  // namespace webshell
