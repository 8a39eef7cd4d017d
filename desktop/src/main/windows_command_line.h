// The one command line that Windows passes a new process: the arguments joined so that
// CommandLineToArgvW (and the C runtime's own parser) reads exactly them back. Pure function;
// any thread; built on every system so that its rules are tested everywhere.
#pragma once

#include <string>
#include <vector>

namespace orlix {

// argv[0] is quoted as a program name (it cannot hold a quote on Windows: such a name is
// refused with false); every other argument by the backslash and quote rules. Empty
// arguments become "". Text stays UTF-8.
bool windows_command_line(const std::vector<std::string>& argv, std::string& line);

}  // namespace orlix
