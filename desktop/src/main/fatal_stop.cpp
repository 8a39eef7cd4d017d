#include "fatal_stop.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace orlix {

namespace {

#ifdef _WIN32
// What msvcrt's abort() ends a process with.
constexpr int kAbortStatus = 3;
#endif

}  // namespace

void write_stderr_line(std::string line) {
  // One line, whatever the reason text holds.
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void fatal_stop(std::string_view message, std::string_view error) {
  std::string line(message);
  if (!error.empty()) {
    line.append(": ").append(error);
  }
  write_stderr_line(std::move(line));
#ifdef _WIN32
  std::_Exit(kAbortStatus);
#else
  std::abort();
#endif
}

}  // namespace orlix
