// The command bridge's own failure texts, sent to the page as JSON strings.
#include <string>
#include <string_view>

#include "webshell/invoke.h"

namespace webshell::bridge_error {

// Words each failure as one sentence that names the command, copying the views it is given into a
// new string, so the text does not depend on the caller's buffers.
std::string not_found(std::string_view command) {
  return "command " + std::string(command) + " not found";
}

std::string invalid_argument(std::string_view command, std::string_view key,
                             std::string_view reason) {
  // Key `id`, command `open` and reason `expected a string` give "invalid argument `id` for
  // command open: expected a string".
  return "invalid argument `" + std::string(key) + "` for command " + std::string(command) +
         ": " + std::string(reason);
}

std::string missing_state(std::string_view command, std::string_view parameter) {
  return "command " + std::string(command) + " needs the managed state `" +
         std::string(parameter) + "`, which is not registered";
}

std::string not_allowed(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

}  // namespace webshell::bridge_error
