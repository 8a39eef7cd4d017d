/*
 * Checks which command line installer_launch builds for a downloaded file, given its path, its
 * name and the target system. A table covers the file kinds on both systems, and a separate test
 * sets the folder's ending against the file's own.
 */
#include "installer_launch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orlix {
namespace {

struct Case {
  std::string path;
  LaunchSystem system;
  std::vector<std::string> argv;  // "@" stands for the path
  // True in the rows whose first argument is a bare program name, false where the installer file
  // itself is run.
  bool search_path;
  bool mark_executable;
};

TEST(InstallerLaunch, CommandLinesByKindAndSystem) {
  using enum LaunchSystem;
  const std::vector<Case> cases = {
      {"/d/Setup.EXE", posix, {"@", "/S", "/UPDATE", "/R"}, false, true},
      {"/d/Orlix.AppImage", posix, {"@"}, false, true},
      {"/d/o_1.0_amd64.deb", posix, {"xdg-open", "@"}, true, false},
      {"/d/Orlix.MSI", posix, {"xdg-open", "@"}, true, false},
      // An unknown ending cannot come from a cleaned name; it goes to the file opener.
      {"/d/notes.txt", posix, {"xdg-open", "@"}, true, false},
      // A path with blanks stays one argument.
      {"C:\\Users\\A B\\Setup.exe", windows, {"@", "/S", "/UPDATE", "/R"}, false, false},
      {"C:\\d\\Orlix.Msi", windows, {"msiexec", "/i", "@"}, true, false},
      {"C:\\d\\o.AppImage", windows, {"@"}, false, false},
      {"C:\\d\\o.deb", windows, {"xdg-open", "@"}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Cuts after the last separator of either style, so "C:\d\o.deb" gives "o.deb" on any host.
    // Without a separator, npos + 1 wraps to 0 and the whole path is kept.
    const std::string file_name = c.path.substr(c.path.find_last_of("/\\") + 1);
    std::vector<std::string> argv = c.argv;
    for (std::string& argument : argv) {
      if (argument == "@") argument = c.path;
    }
    const InstallerLaunch launch = installer_launch(c.path, file_name, c.system);
    EXPECT_EQ(launch.argv, argv);
    EXPECT_EQ(launch.search_path, c.search_path);
    EXPECT_EQ(launch.mark_executable, c.mark_executable);
  }
}

// The folder here ends in ".exe", so matching anywhere in the path would run the package directly
// instead of handing it to xdg-open.
TEST(InstallerLaunch, TheKindComesFromTheFileNameNotTheFolder) {
  const InstallerLaunch launch =
      installer_launch("/tmp/a.exe/Orlix.deb", "Orlix.deb", LaunchSystem::posix);
  EXPECT_EQ(launch.argv, (std::vector<std::string>{"xdg-open", "/tmp/a.exe/Orlix.deb"}));
}

}  // namespace
}  // namespace orlix
