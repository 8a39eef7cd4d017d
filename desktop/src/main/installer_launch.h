// The command line that starts a complete download: which program, with which arguments, and
// how it is prepared. Pure function of the path; any thread. The starting itself is the
// platform's (update_launch.cpp on POSIX systems).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orlix {

// The system whose conventions the launch follows.
enum class LaunchSystem { posix, windows };

struct InstallerLaunch {
  std::vector<std::string> argv;  // argv[0] is the program
  bool search_path = false;       // argv[0] is found through PATH rather than taken as a path
  bool mark_executable = false;   // the download is marked executable for the user first
};

// By the ASCII lower-cased ending of `file_name` (the last component of `path`):
//   ".exe"      the file itself with "/S", "/UPDATE", "/R"
//   ".msi"      POSIX: "xdg-open <path>" like any other package; Windows: "msiexec /i <path>",
//               since such a package is not a program of its own
//   ".appimage" the file itself, no arguments
//   otherwise   "xdg-open <path>", found through PATH
// On POSIX systems the two programs started directly are marked executable first, so that a
// system that runs such files (binfmt, wine) can start them.
InstallerLaunch installer_launch(const std::string& path, std::string_view file_name,
                                 LaunchSystem system);

}  // namespace orlix
