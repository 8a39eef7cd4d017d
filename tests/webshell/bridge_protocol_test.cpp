/*
 * Follows a bridge call from its URL to its reply. The URL yields the command, the key and the
 * kind of body; the key is compared; route_call picks a handler and turns its result into a status
 * and a value; reply_to turns these into what is sent back. Each stage is tested alone, mostly by
 * a table of cases, and takes plain values, so no web view is needed.
 */
#include "core/bridge_protocol.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace webshell::bridge {
namespace {

// An empty command and nullopt differ: "" is a call URL that names no command, nullopt a URL with
// another scheme or host. The query is cut off before escapes are decoded, so "a%3Fb?key=1" gives
// "a?b" and not "a".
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
  // The key has 43 characters, so the 42-character prefix below lacks just the last one.
  const std::string key = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQ";
  EXPECT_TRUE(same_bridge_key(key, key));
  EXPECT_FALSE(same_bridge_key(key.substr(0, 42), key));
  EXPECT_FALSE(same_bridge_key(key + "0", key));
  std::string other = key;
  // Index 42 is the last character. Here it turns from 'Q' to 'A', and the choice makes sure that
  // it changes whatever the key ends in. A comparison that stops one character early would miss
  // it.
  other[42] = other[42] == 'A' ? 'Q' : 'A';
  EXPECT_FALSE(same_bridge_key(other, key));
  // Two empty keys are equal as text but must not match, because a URL without a key is also read
  // as having the key "".
  EXPECT_FALSE(same_bridge_key("", ""));
}

// Parameter names and values must match as a whole: "keys" and "xkey" are not the key, and
// "bytesx" does not mean bytes. Their order does not matter, and a missing key gives an empty one
// instead of an error.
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
  // The query is split at "&" and "=" before anything is decoded, so "a%26b%3Dc" comes out as
  // "a&b=c" in one piece. "member=" gives an empty name, while no member at all gives nullopt. For
  // args there is no such difference: missing and empty are both "".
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

// Which handler a command reaches, and the status its answer gets.
TEST(RouteCall, BuiltinsToTheModulesTheRestToTheApplication) {
  // Both fakes below write here, each with its own prefix, so a case can tell which of them was
  // called and with what command.
  std::vector<std::string> seen;
  // Together the fakes give all three results a handler can have: a value must become status 200,
  // an unexpected text 400 and nullopt 404.
  const BuiltinRunner builtin = [&](const Invocation& call) -> std::optional<CommandResult> {
    seen.push_back("builtin " + std::string(call.command));
    if (call.command == "plugin:x|fails") return std::unexpected(std::string("no"));
    if (call.command == "plugin:x|text") return Json("t");
    if (call.command == "plugin:x|unknown") return std::nullopt;
    return Json(1);
  };
  const CommandHandler handler = [&](const Invocation& call) -> std::optional<CommandResult> {
    seen.push_back("app " + std::string(call.command));
    if (call.command == "unknown") return std::nullopt;
    if (call.command == "fails") return std::unexpected(std::string("bad"));
    return Json::object();
  };
  struct Case {
    const char* command;
    unsigned status;
    Json value;
    const char* seen;
  };
  // Only the exact prefix "plugin:" leads to the built-in runner. An unknown built-in is not
  // passed on to the application but answers 404 itself.
  const Case cases[] = {
      {"plugin:x|run", 200, 1, "builtin plugin:x|run"},
      {"plugin:x|text", 200, "t", "builtin plugin:x|text"},
      {"plugin:x|fails", 400, "no", "builtin plugin:x|fails"},
      {"plugin:x|unknown", 404, "command plugin:x|unknown not found", "builtin plugin:x|unknown"},
      {"tts_speak", 200, Json::object(), "app tts_speak"},
      {"fails", 400, "bad", "app fails"},
      {"unknown", 404, "command unknown not found", "app unknown"},
      {"Plugin:x|run", 200, Json::object(), "app Plugin:x|run"},  // case counts
  };
  // One set of arguments and one empty handle serve all cases, since the fakes read nothing but
  // the command.
  Args args = Args::from_json_text("{}");
  const AppHandle app(nullptr);
  for (const auto& c : cases) {
    seen.clear();
    const Invocation call{c.command, args, app, "main", "main"};
    const Answer answer = route_call(call, builtin, handler);
    EXPECT_EQ(answer.status, c.status) << c.command;
    EXPECT_EQ(answer.value, c.value) << c.command;
    // Comparing the whole list also proves that the other handler was not called and that this one
    // ran once.
    EXPECT_EQ(seen, std::vector<std::string>{c.seen}) << c.command;
  }
  // Without an application handler, only the built-in commands are known.
  const Invocation call{"tts_speak", args, app, "main", "main"};
  EXPECT_EQ(route_call(call, builtin, nullptr).status, 404u);
}

TEST(ReplyStatus, OnlyASuccessfulStringIsMarked) {
  EXPECT_EQ(reply_status(kValueStatus, true), kStringValueStatus);
  EXPECT_EQ(reply_status(kValueStatus, false), kValueStatus);
  EXPECT_EQ(reply_status(400, true), 400u);  // error texts are strings too
  EXPECT_EQ(reply_status(404, true), 404u);
}

// How each kind of answer goes out, and that a value's arguments are let go before its JSON
// text is built (but a string's are kept until the reply is on its way).
TEST(ReplyTo, StringsAsTextEverythingElseAsJson) {
  struct Case {
    Answer answer;
    Reply reply;
    bool released;
  };
  // Bytes that are not UTF-8 are replaced by U+FFFD, here "\xEF\xBF\xBD", while a valid "\xC3\xA9"
  // stays. Only successful values other than strings are marked as JSON, null among them.
  const Case cases[] = {
      {{200, "text"}, {kStringValueStatus, false, "text"}, false},
      {{200, "caf\xC3\xA9 \xFF"}, {kStringValueStatus, false, "caf\xC3\xA9 \xEF\xBF\xBD"}, false},
      {{200, Json::object({{"a", 1}})}, {200, true, R"({"a":1})"}, true},
      {{200, nullptr}, {200, true, "null"}, true},
      {{400, "bad \xC0"}, {400, false, "bad \xEF\xBF\xBD"}, false},
      {{404, "command x not found"}, {404, false, "command x not found"}, false},
  };
  for (const auto& c : cases) {
    // Set by the callback, so after reply_to it shows whether the arguments were let go during the
    // call. That must happen for the object and for null, but not for strings or errors.
    bool released = false;
    const Reply reply = reply_to(c.answer, [&] { released = true; });
    EXPECT_EQ(reply.status, c.reply.status) << c.reply.body;
    EXPECT_EQ(reply.json, c.reply.json) << c.reply.body;
    EXPECT_EQ(reply.body, c.reply.body);
    EXPECT_EQ(released, c.released) << c.reply.body;
  }
  const Reply refused = failure_reply(403, "not allowed \xFF");
  EXPECT_EQ(refused.status, 403u);
  EXPECT_FALSE(refused.json);
  EXPECT_EQ(refused.body, "not allowed \xEF\xBF\xBD");
}

}  // namespace
}  // namespace webshell::bridge
