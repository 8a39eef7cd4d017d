// The child processes of the running test program, as /proc shows them: for checking that no
// started speech process is left behind, running or as a zombie. Test-only; any thread.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace orlix::speech_test {

struct Child {
  pid_t pid;
  bool zombie;
};

// The child processes of this test process, running or exited but not yet reaped.
inline std::vector<Child> children() {
  std::vector<Child> out;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!stat || !std::getline(stat, line)) continue;
    const auto close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size()) continue;
    char state = 0;
    long ppid = 0;
    if (std::sscanf(line.c_str() + close + 2, "%c %ld", &state, &ppid) != 2) continue;
    if (ppid == getpid()) out.push_back({std::stoi(entry.path().filename()), state == 'Z'});
  }
  return out;
}

}  // namespace orlix::speech_test
