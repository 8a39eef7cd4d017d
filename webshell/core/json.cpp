// Building and comparing the JSON values that commands answer with.
#include "webshell/json.h"

#include <algorithm>
#include <iterator>

namespace webshell {

namespace {

// Builds JSON values from brace lists and lets callers extend, index and compare them. The
// constructor checks whether every item is a two-element array that starts with a string: such a
// list goes through members_of and becomes an object, another through items_of and becomes an
// array. Both paths keep object members sorted by key without duplicates, which the binary search
// in operator[] relies on.
bool is_member(const Json& item) {
  const auto* pair = item.items();
  return pair != nullptr && pair->size() == 2 && (*pair)[0].is_string();
}

bool key_less(const Json::Member& a, const Json::Member& b) { return a.first < b.first; }

// The members in key order; of two with one key the first stays, as a map's emplace keeps it.
Json::Object members_of(std::initializer_list<JsonInit> items) {
  // Each item must be a pair as is_member defines it; the constructor checks that, Json::object
  // leaves it to its caller.
  Json::Object members;
  members.reserve(items.size());
  for (const JsonInit& item : items) {
    auto& pair = *item.value.items();
    members.emplace_back(std::move(*pair[0].string()), std::move(pair[1]));
  }
  // Stable, so that unique keeps the earliest of equal keys: b=1, a=2, b=3 ends as a=2, b=1.
  std::stable_sort(members.begin(), members.end(), key_less);
  members.erase(std::unique(members.begin(), members.end(),
                            [](const auto& a, const auto& b) { return a.first == b.first; }),
                members.end());
  return members;
}

Json::Array items_of(std::initializer_list<JsonInit> items) {
  Json::Array out;
  out.reserve(items.size());
  for (const JsonInit& item : items) out.push_back(std::move(item.value));
  return out;
}

}  // namespace

Json::Json(std::initializer_list<JsonInit> items) {
  // all_of is true for no items, so without the size test an empty list would become an object.
  if (items.size() != 0 &&
      std::all_of(items.begin(), items.end(), [](const JsonInit& i) { return is_member(i.value); }))
    data_ = members_of(items);
  else
    data_ = items_of(items);
}

// Stays an array even where the constructor would see members: {{"a", 1}} gives [["a",1]].
Json Json::array(std::initializer_list<JsonInit> items) { return Json(items_of(items)); }

Json Json::object(std::initializer_list<JsonInit> members) {
  Json value;
  value.data_ = members_of(members);
  return value;
}

// Null becomes an array first; a value of another kind stays unchanged and the item is dropped.
void Json::push_back(Json item) {
  if (is_null()) data_ = Array();
  if (auto* list = std::get_if<Array>(&data_)) list->push_back(std::move(item));
}

Json& Json::operator[](std::string_view key) {
  if (!is_object()) data_ = Object();
  auto& members = std::get<Object>(data_);
  auto at = std::lower_bound(members.begin(), members.end(), key,
                             [](const Member& m, std::string_view k) { return m.first < k; });
  // Inserting at the lower bound keeps the key order, but shifts later members, so references
  // returned earlier may dangle.
  if (at == members.end() || at->first != key) at = members.emplace(at, std::string(key), Json());
  return at->second;
}

namespace {

bool same_numbers(const Json::Bytes& bytes, const Json::Array& items) {
  return bytes.size() == items.size() &&
         std::equal(bytes.begin(), bytes.end(), items.begin(),
                    [](std::uint8_t byte, const Json& item) { return Json(byte) == item; });
}

}  // namespace

bool operator==(const Json& a, const Json& b) {
  const auto& x = a.data_;
  const auto& y = b.data_;
  if (const auto* bytes = std::get_if<Json::Bytes>(&x))
    if (const auto* items = std::get_if<Json::Array>(&y)) return same_numbers(*bytes, *items);
  if (const auto* bytes = std::get_if<Json::Bytes>(&y))
    if (const auto* items = std::get_if<Json::Array>(&x)) return same_numbers(*bytes, *items);
  // Variant equality also compares the kind held, so a signed 5 and an unsigned 5 need this
  // numeric comparison; a negative number equals no unsigned one.
  const auto* xi = std::get_if<std::int64_t>(&x);
  const auto* yu = std::get_if<std::uint64_t>(&y);
  if (xi != nullptr && yu != nullptr) return *xi >= 0 && static_cast<std::uint64_t>(*xi) == *yu;
  const auto* xu = std::get_if<std::uint64_t>(&x);
  const auto* yi = std::get_if<std::int64_t>(&y);
  if (xu != nullptr && yi != nullptr) return *yi >= 0 && static_cast<std::uint64_t>(*yi) == *xu;
  // Containers recurse into this operator for their elements; an integer and a double stay
  // unequal, even 1 and 1.0.
  return x == y;
}

}  // namespace webshell
