/*
 * Turns a call's URL and body into arguments, and a command's result into the reply that the page
 * reads. parse_call_query fills a CallType, args_of_body uses it up together with the body,
 * route_call picks who runs the command, and reply_to shapes the Answer. CallType::key stays a
 * view, so the URL's text must outlive it.
 */
#include "core/bridge_protocol.h"

#include <utility>

#include "core/json_text.h"
#include "webshell/text.h"

namespace webshell::bridge {

Args args_of_body(CallType& kind, std::string& body) {
  // Raw bytes win when the query names a member as well; its args text is then left unread.
  if (kind.bytes) return Args::from_bytes(std::vector<std::uint8_t>(body.begin(), body.end()));
  if (kind.member)
    return Args::from_json_and_text(std::move(kind.args), *kind.member, std::move(body));
  return Args::from_json_text(std::move(body));
}

std::optional<std::string> command_from_call_url(std::string_view url) {
  if (!url.starts_with(kCallUrl)) return std::nullopt;
  // Every escape is decoded (also %00: such a name is simply refused); everything else up to
  // the query, a slash included, stays part of the name, so no other spelling reaches a command.
  // A "?" that is part of a name arrives escaped.
  std::string_view encoded = url.substr(kCallUrl.size());
  return text::percent_decoded(encoded.substr(0, encoded.find('?')));
}

CallType parse_call_query(std::string_view url) {
  CallType type;
  const std::size_t query = url.find('?');
  if (query == std::string_view::npos) return type;
  std::size_t at = query;
  bool args_seen = false;
  while (at != std::string_view::npos) {
    const std::size_t next = url.find('&', at + 1);
    // For the last parameter `next` is npos, the count stays huge and substr stops at the end. In
    // "?key=a&body=bytes" the first pass takes substr(1, 5), which is "key=a".
    const std::string_view parameter = url.substr(at + 1, next - at - 1);
    at = next;
    const std::size_t equals = parameter.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view name = parameter.substr(0, equals);
    const std::string_view value = parameter.substr(equals + 1);
    // The first of each name counts.
    if (name == "key" && type.key.empty()) type.key = value;
    if (name == "body" && value == "bytes") type.bytes = true;
    if (name == "member" && !type.member) type.member = text::percent_decoded(value);
    // The flag is needed because an empty first value would otherwise look like none at all.
    if (name == "args" && !args_seen) {
      type.args = text::percent_decoded(value);
      args_seen = true;
    }
  }
  return type;
}

bool same_bridge_key(std::string_view given, std::string_view key) {
  // An empty expected key matches nothing, not even an empty given one.
  if (given.size() != key.size() || key.empty()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < key.size(); ++i)
    difference |= static_cast<unsigned char>(given[i] ^ key[i]);
  return difference == 0;
}

Answer route_call(const Invocation& call, const BuiltinRunner& builtin,
                  const CommandHandler& handler) {
  std::optional<CommandResult> result;
  // A prefixed name never falls through to `handler`, even when `builtin` is empty or does not
  // know it.
  if (call.command.starts_with(kBuiltinPrefix)) {
    if (builtin) result = builtin(call);
  } else if (handler) {
    result = handler(call);
  }
  if (!result) return {404, bridge_error::not_found(call.command)};
  return answer_of(std::move(*result));
}

Answer answer_of(CommandResult result) {
  if (!result) return {400, std::move(result.error())};
  return {kValueStatus, std::move(*result)};
}

Reply reply_to(Answer answer, const std::function<void()>& before_json) {
  // A string value returns here without running `before_json`. Its status 200 becomes 203, while
  // an error's 400 stays 400.
  if (auto* text = answer.value.string())
    return {reply_status(answer.status, true), false, valid_utf8(std::move(*text))};
  if (before_json) before_json();
  return {answer.status, true, json_text(answer.value)};
}

Reply failure_reply(unsigned status, std::string_view text) {
  return {status, false, valid_utf8(text)};
}

}  // namespace webshell::bridge
