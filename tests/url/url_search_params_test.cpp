// URLSearchParams: the application/x-www-form-urlencoded parser and serialiser and the list
// operations, as tables of the web-platform-tests' urlencoded-parser and urlsearchparams-*
// cases (those that do not depend on JavaScript), and the round trip through a URL's query.
#include "webshell/url/url_search_params.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "webshell/url/url.h"

namespace {

using webshell::url::UrlSearchParams;
using Entries = std::vector<UrlSearchParams::Entry>;

// Shared by the parsing and the sorting test. `output` is compared as a whole vector, so order and
// repeated names count: "a=a&a=b&a=c" must give three pairs in that order.
struct ParseCase {
  // A std::string rather than a char pointer, so a NUL inside the text survives: the "a\0b=42"
  // case passes its length, 6.
  std::string input;
  Entries output;
};

// The text is split at "&", and each piece at its first "=", before anything is decoded. So
// "a=b%2Bc&d%3De=%26" gives the pair "a", "b+c" and the pair "d=e", "&": a decoded "=" or "&" no
// longer separates. Empty pieces make no pair, but "=b" makes one with an empty name. A "%"
// without two hex digits after it stays as it is.
TEST(UrlSearchParams, ParsesFormUrlencoded) {
  const std::vector<ParseCase> cases = {
      {"test", {{"test", ""}}},
      {"\xEF\xBB\xBFtest=\xEF\xBB\xBF", {{"\xEF\xBB\xBFtest", "\xEF\xBB\xBF"}}},
      {"%EF%BB%BFtest=%EF%BB%BF", {{"\xEF\xBB\xBFtest", "\xEF\xBB\xBF"}}},
      {"%EF%BF%BF=%EF%BF%BF", {{"\xEF\xBF\xBF", "\xEF\xBF\xBF"}}},
      {"%FE%FF", {{"\xEF\xBF\xBD\xEF\xBF\xBD", ""}}},
      {"%FF%FE", {{"\xEF\xBF\xBD\xEF\xBF\xBD", ""}}},
      {"\xE2\x80\xA0&\xE2\x80\xA0=x", {{"\xE2\x80\xA0", ""}, {"\xE2\x80\xA0", "x"}}},
      {"%C2", {{"\xEF\xBF\xBD", ""}}},
      {"%C2x", {{"\xEF\xBF\xBDx", ""}}},
      {"_charset_=windows-1252&test=%C2x",
       {{"_charset_", "windows-1252"}, {"test", "\xEF\xBF\xBDx"}}},
      {"", {}},
      {"a", {{"a", ""}}},
      {"a=b", {{"a", "b"}}},
      {"a=", {{"a", ""}}},
      {"=b", {{"", "b"}}},
      {"&", {}},
      {"&a", {{"a", ""}}},
      {"a&", {{"a", ""}}},
      {"a&a", {{"a", ""}, {"a", ""}}},
      {"a&b&c", {{"a", ""}, {"b", ""}, {"c", ""}}},
      {"a=b&c=d", {{"a", "b"}, {"c", "d"}}},
      {"a=b&c=d&", {{"a", "b"}, {"c", "d"}}},
      {"&&&a=b&&&&c=d&", {{"a", "b"}, {"c", "d"}}},
      {"a=a&a=b&a=c", {{"a", "a"}, {"a", "b"}, {"a", "c"}}},
      {"a==a", {{"a", "=a"}}},
      {"a=a+b+c+d", {{"a", "a b c d"}}},
      {"%=a", {{"%", "a"}}},
      {"%a=a", {{"%a", "a"}}},
      {"%a_=a", {{"%a_", "a"}}},
      {"%61=a", {{"a", "a"}}},
      {"%61+%4d%4D=", {{"a MM", ""}}},
      {"id=0&value=%", {{"id", "0"}, {"value", "%"}}},
      {"b=%2sf%2a", {{"b", "%2sf*"}}},
      {"b=%2%2af%2a", {{"b", "%2*f*"}}},
      {"b=%%2a", {{"b", "%*"}}},
      {"?a=b", {{"a", "b"}}},  // the constructor drops one "?"
      {"??a=b", {{"?a", "b"}}},
      {"a=b%2Bc&d%3De=%26", {{"a", "b+c"}, {"d=e", "&"}}},
      {std::string("a\0b=42", 6), {{std::string("a\0b", 3), "42"}}},
      {"a%00b=42", {{std::string("a\0b", 3), "42"}}},
      {"a=%F0%9F%92%A9", {{"a", "\xF0\x9F\x92\xA9"}}},
  };
  for (const ParseCase& c : cases) {
    // The entries are compared rather than to_string(), so the result does not depend on how the
    // serialiser writes them.
    EXPECT_EQ(UrlSearchParams(c.input).entries(), c.output) << c.input;
  }
}

struct SerialiseCase {
  std::string name;
  std::string value;
  std::string expected;
};

TEST(UrlSearchParams, SerialisesFormUrlencoded) {
  const std::vector<SerialiseCase> cases = {
      {"a", "b c", "a=b+c"},
      {"a b", "c", "a+b=c"},
      {"a", "", "a="},
      {"", "b", "=b"},
      {"", "", "="},
      {"a", "b%c", "a=b%25c"},
      {"a", "b+c", "a=b%2Bc"},
      {"a", "b=c", "a=b%3Dc"},
      {"a", "b&c", "a=b%26c"},
      {"a", "b*c-d.e_f", "a=b*c-d.e_f"},
      {"a", "!'()~", "a=%21%27%28%29%7E"},
      {"a", std::string("\0", 1), "a=%00"},
      {"a", "b\nc\rd", "a=b%0Ac%0Dd"},
      {"a", "\xF0\x9F\x92\xA9", "a=%F0%9F%92%A9"},
      {"a", "\xFF", "a=%EF%BF%BD"},  // invalid UTF-8 crosses in as U+FFFD
      {"a\xC3", "b", "a%EF%BF%BD=b"},
  };
  for (const SerialiseCase& c : cases) {
    // Each case needs a fresh list; in a shared one the pairs of earlier cases would also be
    // written.
    UrlSearchParams params;
    // append takes plain text and decodes nothing: "b+c" keeps its plus and is written "b%2Bc",
    // whereas the parser reads a plus as a space.
    params.append(c.name, c.value);
    EXPECT_EQ(params.to_string(), c.expected) << c.name << "=" << c.value;
  }
  // Parsed and written again: "%20" and "+" come out as "+", "%41" as "A".
  EXPECT_EQ(UrlSearchParams("a=b%20c&d=e+f&%41=%7e").to_string(), "a=b+c&d=e+f&A=%7E");
  UrlSearchParams params("a=b");
  // A name that is already there gets a second pair; replacing is what set does.
  params.append("a", "c");
  params.append("e", "f");
  EXPECT_EQ(params.to_string(), "a=b&a=c&e=f");
  // No pairs give the empty text, while one pair with empty name and value gives "=" in the table
  // above.
  EXPECT_EQ(UrlSearchParams().to_string(), "");
}

// One operation on a parsed list, and the list written afterwards.
struct EditCase {
  std::string input;
  // An op outside these four runs nothing, and the case then compares the list as parsed.
  std::string op;  // append, set, delete, delete-value
  std::string name;
  // Not read for "delete", whose rows leave it empty.
  std::string value;
  std::string expected;
};

// set overwrites the first pair of that name where it stands and drops the later ones:
// "a=b&c=d&a=e" with a set to "B" becomes "a=B&c=d". A name not in the list is added at the end.
TEST(UrlSearchParams, AppendSetDelete) {
  const std::vector<EditCase> cases = {
      {"a=b&c=d", "delete", "a", "", "c=d"},
      {"a=a&b=b&a=a&c=c", "delete", "a", "", "b=b&c=c"},
      {"a=a&=&b=b&c=c", "delete", "", "", "a=a&b=b&c=c"},
      {"a=a&null=null&b=b", "delete", "null", "", "a=a&b=b"},
      {"a=b&a=c&a=d", "delete-value", "a", "c", "a=b&a=d"},
      {"a=b&a=c&b=c", "delete-value", "a", "c", "a=b&b=c"},
      {"a=b&a=c", "delete-value", "a", "x", "a=b&a=c"},
      {"a=b&c=d", "set", "a", "B", "a=B&c=d"},
      {"a=b&c=d&a=e", "set", "a", "B", "a=B&c=d"},
      {"a=b&c=d&a=e", "set", "e", "f", "a=b&c=d&a=e&e=f"},
      {"a=1&a=2&a=3", "set", "a", "4", "a=4"},
      {"", "append", "a", "b", "a=b"},
      {"a=b", "append", "a", "b", "a=b&a=b"},
  };
  for (const EditCase& c : cases) {
    UrlSearchParams params(c.input);
    // Without a value, each pair of the name goes: "a=a&b=b&a=a&c=c" becomes "b=b&c=c". With one,
    // name and value must both match, so removing "a", "c" from "a=b&a=c&b=c" leaves "a=b&b=c".
    if (c.op == "delete") params.remove(c.name);
    if (c.op == "delete-value") params.remove(c.name, c.value);
    if (c.op == "set") params.set(c.name, c.value);
    if (c.op == "append") params.append(c.name, c.value);
    EXPECT_EQ(params.to_string(), c.expected) << c.input << " " << c.op << " " << c.name;
  }
}

TEST(UrlSearchParams, GetGetAllHasSize) {
  // Seven pairs: "g" and "third" have no "=" and get an empty value, "=f" has an empty name, and
  // the two "&" at the end add nothing.
  const UrlSearchParams p("a=b&c=d&a=e&=f&g&first=second&third&&");
  EXPECT_EQ(p.get("a"), "b");
  EXPECT_EQ(p.get("c"), "d");
  EXPECT_EQ(p.get(""), "f");
  // A name present without a value answers the empty text; only an absent name, as two lines
  // below, answers nullopt.
  EXPECT_EQ(p.get("g"), "");
  EXPECT_EQ(p.get("third"), "");
  EXPECT_EQ(p.get("fourth"), std::nullopt);
  EXPECT_EQ(p.get_all("a"), (std::vector<std::string>{"b", "e"}));
  EXPECT_EQ(p.get_all("x"), std::vector<std::string>{});
  EXPECT_EQ(UrlSearchParams("a=1&a=2&a=3&a").get_all("a"),
            (std::vector<std::string>{"1", "2", "3", ""}));
  EXPECT_TRUE(p.has("a"));
  EXPECT_TRUE(p.has(""));
  // "e" occurs only as a value, and has looks at names unless a value is given too.
  EXPECT_FALSE(p.has("e"));
  EXPECT_TRUE(p.has("a", "e"));
  EXPECT_FALSE(p.has("a", "d"));
  EXPECT_TRUE(p.has("g", ""));
  EXPECT_EQ(p.size(), 7u);
  UrlSearchParams q("a=1&b=2&a=3");
  EXPECT_EQ(q.size(), 3u);
  q.remove("a");
  EXPECT_EQ(q.size(), 1u);
  std::vector<std::string> seen;
  // The loop binds directly to the temporary list, which keeps it alive until the loop ends.
  for (const auto& [name, value] : UrlSearchParams("x=1&y=2&x=3")) seen.push_back(name + value);
  EXPECT_EQ(seen, (std::vector<std::string>{"x1", "y2", "x3"}));
}

// Only names are compared, and pairs of equal name keep their order: "z=b&a=b&z=a&a=a" becomes
// a=b, a=a, z=b, z=a. Comparing UTF-8 bytes would fail the U+1F308 case, since 0xEF sorts before
// 0xF0, while its first UTF-16 unit, 0xD83C, sorts before 0xFB03.
TEST(UrlSearchParams, SortIsStableByUtf16CodeUnits) {
  const std::vector<ParseCase> cases = {
      {"z=b&a=b&z=a&a=a", {{"a", "b"}, {"a", "a"}, {"z", "b"}, {"z", "a"}}},
      {"\xEF\xBF\xBD=x&\xEF\xBF\xBC&\xEF\xBF\xBD=a",
       {{"\xEF\xBF\xBC", ""}, {"\xEF\xBF\xBD", "x"}, {"\xEF\xBF\xBD", "a"}}},
      // U+1F308 is above U+FB03 as a code point but below it as UTF-16 (a surrogate pair).
      {"\xEF\xAC\x83&\xF0\x9F\x8C\x88", {{"\xF0\x9F\x8C\x88", ""}, {"\xEF\xAC\x83", ""}}},
      {"\xC3\xA9&e\xEF\xBF\xBD&e\xCC\x81",
       {{"e\xCC\x81", ""}, {"e\xEF\xBF\xBD", ""}, {"\xC3\xA9", ""}}},
      {"z=z&a=a&z=y&a=b&z=x&a=c&z=w&a=d&z=v&a=e&z=u&a=f&z=t&a=g",
       {{"a", "a"},
        {"a", "b"},
        {"a", "c"},
        {"a", "d"},
        {"a", "e"},
        {"a", "f"},
        {"a", "g"},
        {"z", "z"},
        {"z", "y"},
        {"z", "x"},
        {"z", "w"},
        {"z", "v"},
        {"z", "u"},
        {"z", "t"}}},
      {"bbb&bb&aaa&aa=x&aa=y", {{"aa", "x"}, {"aa", "y"}, {"aaa", ""}, {"bb", ""}, {"bbb", ""}}},
      {"z=z&=f&=t&=x", {{"", "f"}, {"", "t"}, {"", "x"}, {"z", "z"}}},
      {"a\xF0\x9F\x8C\x88&a\xF0\x9F\x92\xA9", {{"a\xF0\x9F\x8C\x88", ""}, {"a\xF0\x9F\x92\xA9", ""}}},
  };
  for (const ParseCase& c : cases) {
    UrlSearchParams params(c.input);
    params.sort();
    EXPECT_EQ(params.entries(), c.output) << c.input;
  }
}

// The list read from a URL's query and written back through set_search.
TEST(UrlSearchParams, ThroughAUrlsQuery) {
  auto url = webshell::url::parse("http://example.org/?a=b");
  ASSERT_TRUE(url.has_value());
  // The constructor drops one leading "?", so the query can be passed as search() gives it. Edits
  // to the list reach the URL here only through set_search.
  UrlSearchParams params(url->search());
  params.append("c", "d e");
  EXPECT_TRUE(url->set_search(params.to_string()));
  EXPECT_EQ(url->href(), "http://example.org/?a=b&c=d+e");
  params.remove("a");
  params.remove("c");
  EXPECT_TRUE(url->set_search(params.to_string()));
  EXPECT_EQ(url->href(), "http://example.org/");  // an empty list drops the "?"
  url = webshell::url::parse("http://example.org/?q=%27x%27#f");
  ASSERT_TRUE(url.has_value());
  params = UrlSearchParams(url->search());
  EXPECT_EQ(params.get("q"), "'x'");
  params.sort();
  // The value was decoded to 'x' and the serialiser encodes both quotes again, so the address
  // comes back unchanged. The fragment must survive the new query.
  EXPECT_TRUE(url->set_search(params.to_string()));
  EXPECT_EQ(url->href(), "http://example.org/?q=%27x%27#f");
}

}  // namespace
