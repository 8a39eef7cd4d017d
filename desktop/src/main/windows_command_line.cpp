#include "windows_command_line.h"

namespace orlix {
namespace {

void append_argument(std::string& line, const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) {
    line += arg;
    return;
  }
  line.push_back('"');
  std::size_t backslashes = 0;
  for (const char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count as escapes only before a quote: doubled there, and the quote escaped.
    line.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    line.push_back(c);
  }
  // Before the closing quote they are doubled too, so that none escapes it.
  line.append(backslashes * 2, '\\');
  line.push_back('"');
}

}  // namespace

bool windows_command_line(const std::vector<std::string>& argv, std::string& line) {
  line.clear();
  if (argv.empty() || argv.front().find('"') != std::string::npos) return false;
  // The program name ends at the first blank unless quoted, and backslashes in it are plain.
  line.push_back('"');
  line += argv.front();
  line.push_back('"');
  for (std::size_t i = 1; i < argv.size(); ++i) {
    line.push_back(' ');
    append_argument(line, argv[i]);
  }
  return true;
}

}  // namespace orlix
