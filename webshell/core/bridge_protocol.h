// The command bridge's protocol, the same for every backend: what a call URL says, the bridge
// key check, which handler a command goes to, and how an answer's status tells the script
// bundle to read the reply. A backend only moves bytes: it reads the request, calls these, and
// sends the reply. Pure functions apart from route_call, which runs the command; UI thread for
// route_call, any thread for the rest.
//
// A call is a POST to "webshell-ipc://localhost/<percent-encoded command>?key=<bridge key>",
// with "&body=bytes" for raw bytes. A call with a long string argument sends that string as
// the body, as the page holds it (no JSON text of it is made): "&member=<name>&args=<the JSON
// text of the rest>", both percent-encoded, with the member written as "" there. The key
// travels in the URL, not in a header, because a header list that the page passes to fetch is
// built and checked by the engine for every call; page script sees no URL of the bundle's calls.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "webshell/json.h"

#include "webshell/args.h"
#include "webshell/invoke.h"

namespace webshell::bridge {

inline constexpr std::string_view kCallScheme = "webshell-ipc";
inline constexpr std::string_view kCallUrl = "webshell-ipc://localhost/";

// Commands of the built-in modules start with this; every other one goes to the application.
inline constexpr std::string_view kBuiltinPrefix = "plugin:";

// Reply kinds, told by the status alone, so the script bundle reads no header: a string value
// goes as plain text (the page need not parse a large string), any other value as JSON, an
// error as its text. The build writes kStringValueStatus into the script bundle.
inline constexpr unsigned kValueStatus = 200;
inline constexpr unsigned kStringValueStatus = 203;

// What a call URL's query says.
struct CallType {
  std::string_view key;  // a view into the URL; empty when it carries none
  bool bytes = false;
  std::optional<std::string> member;  // decoded; set when the body is that member's value
  std::string args;                   // decoded; the JSON text beside such a body
};
CallType parse_call_query(std::string_view url);

// The command named by a call URL: everything after kCallUrl up to the query, with its percent
// escapes decoded. nullopt when the URL is not a call URL (another host).
std::optional<std::string> command_from_call_url(std::string_view url);

// The arguments of a call whose URL's query said `kind`, from its whole body: raw bytes, a
// long string apart from the JSON text of the rest, or JSON text. Takes the body (and the
// kind's JSON text) over. Any thread.
Args args_of_body(CallType& kind, std::string& body);

// Compares without an early exit, so the time taken says nothing about the key.
bool same_bridge_key(std::string_view given, std::string_view key);

// A command's answer before it becomes a reply: kValueStatus with the command's value, or an
// error status with the error text as a JSON string. With `later` set there is nothing to
// reply yet: the command took a responder (Invocation::answer_later) and answers through it.
struct Answer {
  unsigned status;
  Json value;
  bool later = false;
};

// The answer that a command's result makes: kValueStatus with its value, or 400 with its
// error text.
Answer answer_of(CommandResult result);

// Runs a granted call: a built-in command through `builtin`, every other one through
// `handler` (which may be empty). A command that neither knows is answered 404, a failed one
// 400 with its error text.
using BuiltinRunner = std::function<std::optional<CommandResult>(const Invocation&)>;
Answer route_call(const Invocation& call, const BuiltinRunner& builtin,
                  const CommandHandler& handler);

// The status a reply goes out with: a successful string value is kStringValueStatus.
constexpr unsigned reply_status(unsigned status, bool string_value) {
  return status == kValueStatus && string_value ? kStringValueStatus : status;
}

// A reply as the script bundle reads it: the status, and the body as JSON text or as plain
// UTF-8 text (a string value, every error included).
struct Reply {
  unsigned status = 500;
  bool json = false;
  std::string body;
};

// The reply to a command's answer: a string value as its text, made valid UTF-8, with
// reply_status; any other value as JSON text, built after `before_json` has run (where the
// caller lets go of the call's arguments, so that a large value and they are not held at once).
Reply reply_to(Answer answer, const std::function<void()>& before_json);

// The reply to a call that failed before it ran: `status` with `text` as plain text.
Reply failure_reply(unsigned status, std::string_view text);

}  // namespace webshell::bridge
