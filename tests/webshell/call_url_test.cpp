#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "gtk/call_scheme_gtk.h"
#include "gtk/script_bundle_gtk.h"

namespace webshell::gtk {
namespace {

TEST(CallUrl, DecodesTheCommandExactly) {
  struct Case {
    const char* url;
    std::optional<std::string> command;
  };
  const Case cases[] = {
      {"webshell-ipc://localhost/tts_speak", "tts_speak"},
      {"webshell-ipc://localhost/plugin%3Aevent%7Clisten", "plugin:event|listen"},
      {"webshell-ipc://localhost/TTS_speak%20", "TTS_speak "},
      {"webshell-ipc://localhost/a%00", std::string("a\0", 2)},
      {"webshell-ipc://localhost/a%zz%4", "a%zz%4"},              // bad escapes stay as written
      {"webshell-ipc://localhost/tts_speak?key=1", "tts_speak"},  // the query carries the key
      {"webshell-ipc://localhost/a%3Fb?key=1", "a?b"},
      {"webshell-ipc://localhost/?key=1", ""},
      {"webshell-ipc://localhost/a/b", "a/b"},
      {"webshell-ipc://localhost/", ""},
      {"webshell-ipc://other/tts_speak", std::nullopt},
      {"webshell://localhost/tts_speak", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(command_from_call_url(c.url), c.command) << c.url;
}

TEST(BridgeKey, ComparesWholeKeys) {
  const std::string key = *make_bridge_key();
  EXPECT_EQ(key.size(), 43u);  // 256 bits, unpadded base64url
  EXPECT_EQ(key.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                  "0123456789-_"),
            std::string::npos);
  // Every character carries random bits: across many keys, none stays the same. The last
  // holds 4 bits, so it can only be one of 16 characters.
  std::vector<std::string> keys;
  for (int i = 0; i < 64; ++i) keys.push_back(*make_bridge_key());
  for (std::size_t at = 0; at < key.size(); ++at) {
    std::set<char> seen;
    for (const auto& k : keys) seen.insert(k[at]);
    EXPECT_GT(seen.size(), 1u) << "position " << at;
    if (at == key.size() - 1) {
      EXPECT_LE(seen.size(), 16u);
    }
  }
  EXPECT_TRUE(same_bridge_key(key, key));
  EXPECT_FALSE(same_bridge_key(key.substr(0, 42), key));
  EXPECT_FALSE(same_bridge_key(key + "0", key));
  std::string other = key;
  other[42] = other[42] == 'A' ? 'Q' : 'A';
  EXPECT_FALSE(same_bridge_key(other, key));
  EXPECT_FALSE(same_bridge_key("", ""));
}

TEST(ScriptBundle, CarriesTheKeyAndSettings) {
  const std::string text = script_bundle_text("k3y", "webshell-ipc://localhost/", true);
  EXPECT_NE(text.find("const KEY = \"k3y\";"), std::string::npos);
  EXPECT_NE(text.find("\"webshell-ipc://localhost/\""), std::string::npos);
  EXPECT_NE(text.find("\"true\" === \"true\""), std::string::npos);
  EXPECT_EQ(text.find('@'), std::string::npos);  // every placeholder filled
}

}  // namespace
}  // namespace webshell::gtk

namespace webshell::gtk {
namespace {

TEST(CallType, ReadsKeyAndBodyKindFromTheQuery) {
  struct Case {
    const char* url;
    const char* key;
    bool bytes;
  };
  const Case cases[] = {
      {"webshell-ipc://localhost/echo?key=abc", "abc", false},
      {"webshell-ipc://localhost/echo?key=abc&body=bytes", "abc", true},
      {"webshell-ipc://localhost/echo?body=bytes&key=abc", "abc", true},
      {"webshell-ipc://localhost/echo", "", false},
      {"webshell-ipc://localhost/echo?", "", false},
      {"webshell-ipc://localhost/echo?key=a&key=b", "a", false},  // the first key counts
      {"webshell-ipc://localhost/echo?key=", "", false},
      {"webshell-ipc://localhost/echo?keys=abc&xkey=abc", "", false},
      {"webshell-ipc://localhost/echo?key=abc&body=bytesx", "abc", false},
      {"", "", false},
  };
  for (const auto& c : cases) {
    const CallType type = parse_call_query(c.url);
    EXPECT_EQ(type.key, c.key) << c.url;
    EXPECT_EQ(type.bytes, c.bytes) << c.url;
    EXPECT_FALSE(type.member.has_value()) << c.url;
  }
}

TEST(CallType, DecodesTheMemberSentAsTheBody) {
  struct Case {
    const char* url;
    std::optional<std::string> member;
    std::string args;
  };
  const Case cases[] = {
      {"webshell-ipc://localhost/echo?key=k&member=data&args=%7B%22data%22%3A%22%22%7D", "data",
       R"({"data":""})"},
      // Names and JSON text hold any character; "&" and "=" inside them arrive escaped.
      {"webshell-ipc://localhost/echo?key=k&member=a%26b%3Dc%20%C3%A9&args=%7B%7D",
       "a&b=c \xC3\xA9", "{}"},
      {"webshell-ipc://localhost/echo?key=k&member=&args=", "", ""},
      {"webshell-ipc://localhost/echo?key=k&member=x&member=y&args=1&args=2", "x", "1"},
      {"webshell-ipc://localhost/echo?key=k&member=x", "x", ""},
      {"webshell-ipc://localhost/echo?key=k&args=%7B%7D", std::nullopt, "{}"},
      {"webshell-ipc://localhost/echo?key=k&member=%zz%4", "%zz%4", ""},  // not escapes
  };
  for (const auto& c : cases) {
    const CallType type = parse_call_query(c.url);
    EXPECT_EQ(type.key, "k") << c.url;
    EXPECT_EQ(type.member, c.member) << c.url;
    EXPECT_EQ(type.args, c.args) << c.url;
  }
}

}  // namespace
}  // namespace webshell::gtk
