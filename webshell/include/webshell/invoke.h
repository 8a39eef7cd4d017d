// One page call as the command bridge hands it to a command handler, after the call has been
// judged against the access table. Handlers run on the UI thread, one call after another; a
// handler with slow work (an outside program to wait for) answers later from a thread of its
// own through answer_later, so the UI thread never waits for it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "webshell/app_handle.h"
#include "webshell/args.h"
#include "webshell/result.h"

namespace webshell {

// Answers one call later, exactly once, from any thread; the answer reaches the page by way of
// the UI thread. A responder dropped without answering leaves the call unanswered.
using Responder = std::function<void(CommandResult)>;

struct Invocation {
  std::string_view command;
  Args& args;  // a command may take a long string out of it (take_long_string)
  const AppHandle& app;
  std::string_view window_label;
  std::string_view webview_label;
  // Set by the command bridge; empty where the caller needs the answer on return. A handler
  // that calls it takes the call's answer over: what the handler returns is then not used
  // (it must still not be nullopt). Call it during the handler only; the arguments and the
  // views above do not outlive the handler.
  std::function<Responder()> answer_later = {};
};

// Answers a call, or nullopt when the handler does not know the command (the bridge then
// answers with its not-found error). Must not throw.
using CommandHandler = std::function<std::optional<CommandResult>(const Invocation&)>;

// The bridge's own failure texts. Pure functions; any thread.
namespace bridge_error {
std::string not_found(std::string_view command);
// The invalid-argument error names the command, the argument key and the reason.
std::string invalid_argument(std::string_view command, std::string_view key,
                             std::string_view reason);
std::string missing_state(std::string_view command, std::string_view parameter);
// "Command " + command + " not allowed by ACL"
std::string not_allowed(std::string_view command);
}  // namespace bridge_error

}  // namespace webshell
