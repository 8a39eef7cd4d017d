// The parts of process.h that are the same on every system.
#include <cstring>

#include "child_process.h"

namespace orlix {

std::string system_error_text(int error_number) {
  return std::string(std::strerror(error_number)) + " (os error " + std::to_string(error_number) +
         ")";
}

std::string argument_vector_fault(const std::vector<std::string>& argv) {
  if (argv.empty() || argv.front().empty()) return "no program to start";
  for (const auto& arg : argv) {
    if (arg.find('\0') != std::string::npos)
      return "an argument of the program holds the character U+0000";
  }
  return {};
}

}  // namespace orlix
