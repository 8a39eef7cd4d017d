// The end of the process at a start-up failure: one line on standard error, then an abnormal
// end. Any thread; used where nothing can go on.
#pragma once

#include <string>
#include <string_view>

namespace orlix {

// Writes `line` to standard error as one line (line breaks inside it become blanks) and
// flushes it.
void write_stderr_line(std::string line);

// Writes `message` (and ": " + `error` when there is one) as one line to standard error and
// ends the process abnormally, never with a status of the shell's choosing: SIGABRT on POSIX
// systems; on Windows exit status 3, the status of the C runtime's abort, without the
// "abnormal program termination" dialog that abort shows for a GUI program.
[[noreturn]] void fatal_stop(std::string_view message, std::string_view error = {});

}  // namespace orlix
