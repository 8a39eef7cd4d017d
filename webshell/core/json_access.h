// Between the JSON views of the public header and the parser's own types, which the views
// hold opaquely. Only the core's sources that parse or view documents include this. Any thread;
// a view follows its document's rules.
#pragma once

#include <simdjson.h>

#include <cstring>
#include <type_traits>

#include "webshell/json_view.h"

namespace webshell {

struct JsonAccess {
  template <class View, class Native>
  static View wrap(const Native& native) {
    static_assert(sizeof(Native) <= sizeof(View::storage_) && alignof(Native) <= alignof(void*) &&
                  std::is_trivially_copyable_v<Native> && std::is_trivially_destructible_v<Native>);
    View view = blank<View>();
    std::memcpy(view.storage_, &native, sizeof(Native));
    return view;
  }
  template <class View>
  static View blank() {
    if constexpr (std::is_same_v<View, JsonValue>)
      return JsonValue(JsonValue::Blank{});
    else
      return View{};
  }
  template <class Native, class View>
  static Native unwrap(const View& view) {
    Native native;
    std::memcpy(&native, view.storage_, sizeof(Native));
    return native;
  }
};

inline JsonValue json_value_of(simdjson::dom::element element) {
  return JsonAccess::wrap<JsonValue>(element);
}
inline simdjson::dom::element element_of(const JsonValue& value) {
  return JsonAccess::unwrap<simdjson::dom::element>(value);
}

}  // namespace webshell
