// Environment variables that the window shell sets in its own process to configure its GUI
// toolkit and web engine, and the environment for the programs an application starts, which
// never sees them: a started program gets the environment the user gave this process.
//
// set_engine_variable runs on the main thread before any other thread exists (setenv is not
// safe against concurrent readers); child_environment may then be called from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace webshell {

// Sets `name` to `value` in this process unless the user has set `name` already (then the
// user's value stays, and is passed on to started programs like any other variable).
void set_engine_variable(std::string_view name, std::string_view value);

// This process's environment as "NAME=value" entries, without the variables that
// set_engine_variable added.
std::vector<std::string> child_environment();

}  // namespace webshell
