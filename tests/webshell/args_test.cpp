#include "webshell/args.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace webshell {
namespace {

std::string string_member(const Args& args, std::string_view key) {
  auto value = args.get(key);
  EXPECT_TRUE(value.has_value()) << value.error();
  if (!value || !*value) return "<absent>";
  const auto text = (*value)->as_string();
  EXPECT_TRUE(text.has_value());
  return std::string(text.value_or("<not a string>"));
}

struct MendCase {
  const char* body;
  const char* expected;  // UTF-8 of member "t"
};

TEST(Args, MendsLoneSurrogateEscapesAndKeepsPairs) {
  const MendCase cases[] = {
      {R"({"t":"a\uD800b"})",
       "a\xEF\xBF\xBD"
       "b"},                                  // lone high
      {R"({"t":"\udc00"})", "\xEF\xBF\xBD"},  // lone low, lower-case hex
      {R"({"t":"\uD800"})", "\xEF\xBF\xBD"},  // high at the end
      {R"({"t":"\uD800\uD800\uDC00"})", "\xEF\xBF\xBD\xF0\x90\x80\x80"},  // high, then a pair
      {R"({"t":"\uDC00\uD800"})", "\xEF\xBF\xBD\xEF\xBF\xBD"},            // reversed pair
      {R"({"t":"\uD83D\uDE00"})", "\xF0\x9F\x98\x80"},                    // a pair stays
      {R"({"t":"\\uD800"})", "\\uD800"},          // an escaped backslash, no escape
      {R"({"t":"\\\uD800"})", "\\\xEF\xBF\xBD"},  // backslash, then a lone high
      {R"({"t":"\u00e9\n"})", "\xC3\xA9\n"},
  };
  for (const auto& c : cases) {
    const Args args = Args::from_json_text(std::string(c.body));
    EXPECT_EQ(string_member(args, "t"), c.expected) << c.body;
  }
}

TEST(Args, LooksUpMembers) {
  const Args args =
      Args::from_json_text(std::string(R"({"n":null,"x":1.5,"s":"v","slot":{"a":1}})"));
  auto absent = args.get("missing");
  ASSERT_TRUE(absent.has_value());
  EXPECT_FALSE(absent->has_value());

  auto null_member = args.get("n");
  ASSERT_TRUE(null_member.has_value());
  ASSERT_TRUE(null_member->has_value());
  EXPECT_TRUE((*null_member)->is_null());

  auto number = args.get("x");
  ASSERT_TRUE(number && *number);
  EXPECT_DOUBLE_EQ((*number)->as_double().value_or(0), 1.5);
  EXPECT_EQ(string_member(args, "s"), "v");
}

// Integers beyond 64 bits are valid JSON; they must reach the member that holds them (as a
// double), not fail the whole body. Integers inside the ranges keep their integer type.
TEST(Args, ReadsIntegersBeyondSixtyFourBitsAsDoubles) {
  struct Case {
    const char* body;
    std::optional<JsonValue::Type> type;  // nullopt: the body does not parse
    double value;
  };
  const Case cases[] = {
      {R"({"n":18446744073709552000,"s":"x"})", JsonValue::Type::double_number,
       1.8446744073709552e19},
      {R"({"n":100000000000000000000})", JsonValue::Type::double_number, 1e20},
      {R"({"n":-9223372036854775809})", JsonValue::Type::double_number, -9.223372036854775809e18},
      {R"({"s":"18446744073709551616","n":[1,99999999999999999999999]})", JsonValue::Type::array,
       0},
      {R"({"n":18446744073709551615,"m":1e400})", std::nullopt, 0},
      {R"({"n":18446744073709551615,"big":18446744073709551616})", JsonValue::Type::uint64,
       1.8446744073709552e19},
  };
  for (const auto& c : cases) {
    const Args args = Args::from_json_text(std::string(c.body));
    auto n = args.get("n");
    if (!c.type) {  // 1e400 is out of any range
      EXPECT_FALSE(n.has_value()) << c.body;
      continue;
    }
    ASSERT_TRUE(n && *n) << c.body << ": " << (n ? "absent" : n.error());
    EXPECT_EQ((*n)->type(), c.type) << c.body;
    if (c.type == JsonValue::Type::double_number) {
      EXPECT_DOUBLE_EQ((*n)->as_double().value_or(0), c.value) << c.body;
    }
  }
  // Text that looks like a long number stays text, escapes included.
  EXPECT_EQ(string_member(Args::from_json_text(std::string(
                              R"({"s":"\"18446744073709551616","n":18446744073709551616})")),
                          "s"),
            "\"18446744073709551616");
}

TEST(Args, SurvivesAMove) {
  Args first = Args::from_json_text(std::string(R"({"s":"kept"})"));
  Args second = std::move(first);
  EXPECT_EQ(string_member(second, "s"), "kept");
  Args third = Args::from_json_text(std::string("{}"));
  third = std::move(second);
  EXPECT_EQ(string_member(third, "s"), "kept");
}

struct BadBody {
  std::string body;
  const char* says;  // a word the reason must contain
};

TEST(Args, ExplainsBodiesThatAreNotAnObject) {
  const BadBody cases[] = {
      {"", "empty"},
      {"{", "not valid JSON"},
      {R"({"a":1,})", "not valid JSON"},
      {"[1,2]", "not a JSON object"},
      {"\"text\"", "not a JSON object"},
      {"null", "not a JSON object"},
      {"{\"t\":\"\xC3\x28\"}", "UTF-8"},      // invalid raw UTF-8
      {"{\"t\":\"\xED\xA0\x80\"}", "UTF-8"},  // a surrogate encoded as raw UTF-8 bytes
      {std::string("{\"t\":\"a\0b\"}", 11), "not valid JSON"},
      {std::string(2000, '[') + std::string(2000, ']'), "not valid JSON"},  // too deep
  };
  for (const auto& c : cases) {
    const Args args = Args::from_json_text(std::string(c.body));
    EXPECT_FALSE(args.is_raw());
    auto value = args.get("t");
    ASSERT_FALSE(value.has_value()) << c.body;
    EXPECT_NE(value.error().find(c.says), std::string::npos) << c.body << " -> " << value.error();
  }
}

TEST(Args, RawBytesAreKeptAndRefuseLookup) {
  const Args args = Args::from_bytes({0x00, 0xFF, '{', '}'});
  ASSERT_TRUE(args.is_raw());
  EXPECT_EQ(args.raw(), (std::vector<std::uint8_t>{0x00, 0xFF, '{', '}'}));
  auto value = args.get("data");
  ASSERT_FALSE(value.has_value());
  EXPECT_NE(value.error().find("raw byte body"), std::string::npos);
}

TEST(Args, ParsesALargeBody) {
  std::string big(std::size_t{8} << 20, 'x');
  const Args args = Args::from_json_text(std::string("{\"t\":\"" + big + "\\uD800\"}"));
  EXPECT_EQ(string_member(args, "t"), big + "\xEF\xBF\xBD");
}

// A body handed over as a string is parsed where it lies when it has the padding spare, else
// copied; either way the values outlive the text (run under ASan to see a stale view).
TEST(Args, TakesOverItsTextWithOrWithoutSpareCapacity) {
  const std::string json = R"({"s":"over fifteen characters long","n":18446744073709551616})";
  std::string padded;
  padded.reserve(json.size() + kJsonPadding);
  padded = json;
  std::string tight = json;
  tight.shrink_to_fit();
  for (std::string* text : {&padded, &tight}) {
    const Args args = Args::from_json_text(std::move(*text));
    EXPECT_EQ(string_member(args, "s"), "over fifteen characters long");
    EXPECT_EQ((*args.get("n"))->as_double(), 18446744073709551616.0);
  }
}

// Long plain strings at the top level are handed out from the body itself; every other string,
// and every other body, reads as it always did. "L" in a body stands for a long Base64-like
// text, "E" for the same text with something in it that keeps it in the document.
TEST(Args, HandsOutLongPlainStringsFromTheBody) {
  std::string longText;
  for (int i = 0; i < 70000; ++i) longText.push_back("ABCxyz019+/= ~"[i % 14]);
  struct Case {
    std::string body;
    const char* key;
    bool kept;             // long_string answers the text
    std::string expected;  // what get answers for the key ("" + kept: the long text)
  };
  const auto with = [&](std::string body, const std::string& inner) {
    for (std::size_t at; (at = body.find('L')) != std::string::npos;) body.replace(at, 1, inner);
    return body;
  };
  const Case cases[] = {
      {with(R"({"data":"L","n":"x"})", longText), "data", true, longText},
      {with(R"({ "a" : "x,y" , "b":[1,{"c":"}"}], "data" :"L" })", longText), "data", true,
       longText},
      {with(R"({"data":"L","data":"x"})", longText), "data", true, longText},  // the first wins
      {with(R"({"data":"x","data":"L"})", longText), "data", false, "x"},
      {with(R"({"t":"\uD800","data":"L"})", longText), "data", true, longText},
      {with(R"({"t":"\uD800","data":"L"})", longText), "t", false, "\xEF\xBF\xBD"},
      {with(R"({"n":"x","data":"L\n"})", longText), "data", false, longText + "\n"},
      {with(R"({"data":"L\u00e9"})", longText), "data", false, longText + "\xC3\xA9"},
      {with("{\"data\":\"L\xC3\xA9\"}", longText), "data", false, longText + "\xC3\xA9"},
      {with(R"({"o":{"data":"L"}})", longText), "data", false, "<absent>"},
      {with(R"({"a":["L"],"data":"x"})", longText), "data", false, "x"},
      {with(R"({"L":"x"})", longText), longText.c_str(), false, "x"},  // a key stays a key
  };
  for (const Case& c : cases) {
    Args parsed = Args::from_json_text(std::string(c.body));
    const Args args = std::move(parsed);  // a kept text moves along with the arguments
    const auto kept = args.long_string(c.key);
    EXPECT_EQ(kept.has_value(), c.kept) << c.body.substr(0, 40);
    if (kept) {
      EXPECT_TRUE(*kept == longText);
    }
    EXPECT_TRUE(string_member(args, c.key) == c.expected) << c.body.substr(0, 40);
    if (kept) {
      EXPECT_TRUE(string_member(args, c.key) == c.expected);  // read twice
    }
  }
  // The other members of a body with a kept string read as usual.
  const Args args = Args::from_json_text(
      std::string(with(R"({"n":18446744073709551616,"data":"L","o":{"a":1}})", longText)));
  EXPECT_EQ((*args.get("n"))->as_double(), 18446744073709551616.0);
  EXPECT_TRUE(args.long_string("data").has_value());
  EXPECT_EQ((*args.get("o"))->find("a")->as_int64(), 1);
  EXPECT_FALSE(args.long_string("o").has_value());
  EXPECT_FALSE(args.long_string("missing").has_value());
}

// A body that is not valid JSON is refused with the same reason whether or not a long string
// in it could have been left out of the document.
TEST(Args, BodiesWithLongStringsFailAsAnyOther) {
  const std::string longText(70000, 'Q');
  const char* bodies[] = {
      R"({"data":"L",})",
      R"({"data":"L"})"
      "x",
      R"({"data" "L"})",
      R"({"data":"L")",
      R"({"data":"L","t":"\u00"})",
      "{\"data\":\"L\",\"t\":\"\x01\"}",
      R"({"data":"L"]})",
      "{\"data\":\"L\",\"t\":\"\xC3\x28\"}",
      R"(["L"])",
      "{\"data\":\"L\x01\"}",      // a control character inside the long string
      "{\"data\":\"L\xC3\x28\"}",  // invalid UTF-8 inside it
  };
  for (const char* body : bodies) {
    std::string big = body;
    std::string small = body;
    big.replace(big.find('L'), 1, longText);
    small.replace(small.find('L'), 1, "Q");
    const Args with_long = Args::from_json_text(std::string(big));
    const Args with_short = Args::from_json_text(std::string(small));
    EXPECT_FALSE(with_long.long_string("data").has_value()) << body;
    auto failed = with_long.get("data");
    ASSERT_FALSE(failed.has_value()) << body;
    EXPECT_EQ(failed.error(), with_short.get("data").error()) << body;
  }
}

}  // namespace
}  // namespace webshell

namespace webshell {
namespace {

// A long string that came as the whole body, beside the JSON text of the other members.
TEST(Args, ReadsAMemberThatCameAsTheBody) {
  const std::string text = "quote \" backslash \\ nul " + std::string(1, '\0') + " \xC3\xA9 " +
                           std::string(70000, 'w') + "\x01 end";
  std::string body = text;
  const char* const buffer = body.data();
  Args args = Args::from_json_and_text(R"({"n":1,"data":"","s":"\uD800x","data":"second"})", "data",
                                       std::move(body));
  ASSERT_TRUE(args.long_string("data").has_value());
  EXPECT_EQ(args.long_string("data")->data(), buffer);   // the body itself, not a copy
  EXPECT_EQ(string_member(args, "data"), text);          // get writes it as JSON and reads it
  EXPECT_EQ(string_member(args, "s"), "\xEF\xBF\xBDx");  // the JSON text is mended as any other
  EXPECT_FALSE(args.long_string("n").has_value());

  Args moved = std::move(args);
  EXPECT_EQ(moved.long_string("data")->data(), buffer);
  const std::optional<std::string> taken = moved.take_long_string("data");
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(taken->data(), buffer);  // moved out, not copied
  EXPECT_FALSE(moved.long_string("data").has_value());
  EXPECT_EQ(string_member(moved, "data"), "");  // what the JSON text holds
  EXPECT_FALSE(moved.take_long_string("data").has_value());

  // Ill-formed bytes (no engine writes them) read as U+FFFD through get.
  const Args bad = Args::from_json_and_text(R"({"t":""})", "t", "a\xFF" + std::string(10, 'b'));
  EXPECT_EQ(string_member(bad, "t"), "a\xEF\xBF\xBD" + std::string(10, 'b'));

  // A short value is no different (its text lives inside the string object itself).
  Args small = Args::from_json_and_text(R"({"t":""})", "t", "hi");
  Args small_moved = std::move(small);
  EXPECT_EQ(small_moved.long_string("t"), "hi");
}

TEST(Args, AMemberSentAsTheBodyMustStandInTheJsonAsEmpty) {
  struct Case {
    const char* json;
    const char* member;
    const char* error_part;  // nullptr: no error
  };
  const Case cases[] = {
      {R"({"t":""})", "t", nullptr},
      {R"({"a":1,"t":"","t":2})", "t", nullptr},  // the first of a name counts
      {R"({"t":"x"})", "t", "has no member"},
      {R"({"t":0})", "t", "has no member"},
      {R"({"t":2,"t":""})", "t", "has no member"},
      {R"({"u":""})", "t", "has no member"},
      {R"({"o":{"t":""}})", "t", "has no member"},  // only a top-level member
      {R"(["t",""])", "t", "not a JSON object"},
      {R"({"t":"")", "t", "not valid JSON"},
      {"", "t", "empty"},
  };
  for (const auto& c : cases) {
    const Args args = Args::from_json_and_text(c.json, c.member, std::string(100, 'v'));
    const auto value = args.get(c.member);
    if (!c.error_part) {
      EXPECT_TRUE(value.has_value()) << c.json;
      EXPECT_EQ(args.long_string(c.member), std::string(100, 'v')) << c.json;
      continue;
    }
    ASSERT_FALSE(value.has_value()) << c.json;
    EXPECT_NE(value.error().find(c.error_part), std::string::npos)
        << c.json << ": " << value.error();
    EXPECT_FALSE(args.long_string(c.member).has_value()) << c.json;
  }
}

}  // namespace
}  // namespace webshell
