// One page call as the command bridge hands it to a command handler, after the call has been
// judged against the access table. Handlers run on the UI thread, one call after another.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "webshell/app_handle.h"
#include "webshell/args.h"
#include "webshell/result.h"

namespace webshell {

struct Invocation {
  std::string_view command;
  Args& args;  // a command may take a long string out of it (take_long_string)
  const AppHandle& app;
  std::string_view window_label;
  std::string_view webview_label;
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
