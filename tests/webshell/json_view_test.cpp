/*
 * Parses small documents through Args and checks what a JsonValue reports about the member "v".
 * One table sets each reader against each kind of value, and the other tests walk containers,
 * write a value back as text and use a value that has no document. Parsed does the shared work of
 * holding the Args and fetching the member.
 */
#include "webshell/json_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "webshell/args.h"

namespace webshell {
namespace {

// The value of member "v" of `body`, parsed as a command's arguments would be.
struct Parsed {
  explicit Parsed(const std::string& body) : args(Args::from_json_text(body)) {}
  // The result has two layers: an error if the lookup failed, and an empty optional if the member
  // is absent. EXPECT is used because ASSERT returns without a value and cannot stand in a
  // function that returns one; the null fallback then lets the test go on without reading an empty
  // result.
  JsonValue v() const {
    auto value = args.get("v");
    EXPECT_TRUE(value && *value) << (value ? "absent" : value.error());
    return value && *value ? **value : JsonValue();
  }
  Args args;
};

// Every reader against every kind of value: which readers answer, and what. Integer readers
// follow the written form and the range, not the value (7.0 is no integer).
TEST(JsonValue, ReadsEachKindOnlyAsWhatItIs) {
  using Type = JsonValue::Type;
  // An empty optional means that the reader must refuse the value, not that the column is
  // unchecked.
  struct Case {
    const char* value;
    Type type;
    std::optional<bool> boolean;
    std::optional<std::int64_t> int64;
    std::optional<std::uint64_t> uint64;
    std::optional<double> number;
    std::optional<std::string_view> text;
  };
  // 7 answers all three number readers and -7 all but the unsigned one. 18446744073709551615 is
  // 2^64 - 1, too large for int64, and as a double it rounds to 2^64.
  const Case cases[] = {
      {"null", Type::null, {}, {}, {}, {}, {}},
      {"true", Type::boolean, true, {}, {}, {}, {}},
      {"false", Type::boolean, false, {}, {}, {}, {}},
      {"7", Type::int64, {}, 7, 7, 7.0, {}},
      {"-7", Type::int64, {}, -7, {}, -7.0, {}},
      {"18446744073709551615",
       Type::uint64,
       {},
       {},
       18446744073709551615u,
       1.8446744073709552e19,
       {}},
      {"7.0", Type::double_number, {}, {}, {}, 7.0, {}},
      {"1e3", Type::double_number, {}, {}, {}, 1000.0, {}},
      {R"("7")", Type::string, {}, {}, {}, {}, "7"},
      {R"("a\u00e9\n")", Type::string, {}, {}, {}, {}, "a\xC3\xA9\n"},
      {"[1]", Type::array, {}, {}, {}, {}, {}},
      {R"({"a":1})", Type::object, {}, {}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    // The value is spliced in as raw JSON, so 7 gives {"v":7} and a string has to bring its own
    // quotes.
    const Parsed parsed(std::string(R"({"v":)") + c.value + "}");
    const JsonValue v = parsed.v();
    EXPECT_EQ(v.type(), c.type) << c.value;
    EXPECT_EQ(v.is_null(), c.type == Type::null) << c.value;
    EXPECT_EQ(v.as_bool(), c.boolean) << c.value;
    EXPECT_EQ(v.as_int64(), c.int64) << c.value;
    EXPECT_EQ(v.as_uint64(), c.uint64) << c.value;
    EXPECT_EQ(v.as_double(), c.number) << c.value;
    EXPECT_EQ(v.as_string(), c.text) << c.value;
    EXPECT_EQ(v.as_array().has_value(), c.type == Type::array) << c.value;
    EXPECT_EQ(v.as_object().has_value(), c.type == Type::object) << c.value;
  }
}

TEST(JsonValue, WalksArraysAndObjectsInWrittenOrder) {
  const Parsed parsed(R"({"v":{"b":[1,"two",[3],{}],"a":null,"b":false}})");
  const JsonValue v = parsed.v();
  const auto object = v.as_object();
  ASSERT_TRUE(object);
  std::vector<std::string> keys;
  // Keys are copied into strings so that they can be compared with the expected list as a whole.
  for (const JsonMember member : *object) keys.emplace_back(member.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"b", "a", "b"}));  // a repeated key stays
  EXPECT_EQ(object->size(), 3u);

  // The first "b" is the array and the second is false, so the as_array check below fails if the
  // lookup picks the last one.
  const auto first = v.find("b");  // the first of a repeated key, as lookups read it
  ASSERT_TRUE(first);
  const auto items = first->as_array();
  ASSERT_TRUE(items);
  EXPECT_EQ(items->size(), 4u);
  std::vector<JsonValue::Type> types;
  for (const JsonValue item : *items) types.push_back(item.type());
  EXPECT_EQ(types, (std::vector<JsonValue::Type>{JsonValue::Type::int64, JsonValue::Type::string,
                                                 JsonValue::Type::array, JsonValue::Type::object}));
  // A member that is present but null is found, while a missing one gives an empty result; callers
  // can tell the two apart.
  EXPECT_TRUE(v.find("a")->is_null());
  EXPECT_FALSE(v.find("c"));
  EXPECT_FALSE(first->find("b"));  // an array has no members

  const Parsed empty(R"({"v":[]})");
  // An empty array still counts as an array: the optional is filled and the range has nothing in
  // it.
  const auto none = empty.v().as_array();
  ASSERT_TRUE(none);
  EXPECT_EQ(none->begin(), none->end());
}

TEST(JsonValue, WritesItselfAsCompactJson) {
  // Only the spacing may change: members stay in written order, "s" before "n", where Json would
  // sort them, and the control character stays escaped.
  const Parsed parsed(R"({"v": { "s" : "q\"\u0001" , "n" : [ 1 , 2.5 , -3 , true , null ] } })");
  EXPECT_EQ(parsed.v().to_json(), R"({"s":"q\"\u0001","n":[1,2.5,-3,true,null]})");
}

// A default value acts as null throughout: readers and lookups come back empty instead of failing.
TEST(JsonValue, MadeWithoutADocumentIsNull) {
  const JsonValue v;
  EXPECT_TRUE(v.is_null());
  EXPECT_FALSE(v.as_string());
  EXPECT_FALSE(v.find("a"));
  EXPECT_EQ(v.to_json(), "null");
}

}  // namespace
}  // namespace webshell
