// The spelling rules of access-control names: permission identifiers, module names and command
// names as the data files write them. Pure functions; any thread.
#pragma once

#include <string_view>

namespace webshell::acl::names {

// "allow-set-title": lower-case letters, digits and "-".
bool valid_identifier(std::string_view text);
// "core:window:default": an identifier whose parts are joined by ":".
bool valid_qualified_identifier(std::string_view text);
// "window": lower-case letters, digits, "-" and "_".
bool valid_module(std::string_view text);
// "set_title", "tts_speak": lower-case letters, digits and "_".
bool valid_command(std::string_view text);

}  // namespace webshell::acl::names
