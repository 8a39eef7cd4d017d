#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "update_fixture.h"

namespace orlix::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using UpdateLaunch = UpdateTest;

double seconds_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// Waits up to `limit` for the recording backend to be asked to exit `count` times.
std::vector<std::pair<int, Clock::time_point>> wait_for_exits(const RecordingBackend& backend,
                                                              std::size_t count,
                                                              std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (backend.exits().size() < count && Clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  return backend.exits();
}

// The recording program itself is the downloaded "installer".
TEST_F(UpdateLaunch, StartsAnExeWithItsSwitchesAndLeavesAboutOneSecondLater) {
  const std::string program = read_file(ORLIX_RECORDER);
  const std::string path = download("Setup.EXE", program, program.size());
  const auto before = Clock::now();
  auto installed = orlix_update_install(app_, slot_);
  const auto answered = Clock::now();
  ASSERT_TRUE(installed.has_value()) << installed.error();
  EXPECT_EQ(string_of(*installed), path);
  EXPECT_LT(seconds_between(before, answered), 0.5);  // the answer does not wait for the exit

  const auto starts = wait_for_runs(1);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0]["prog"], "Setup.EXE");
  EXPECT_EQ(starts[0]["argv"], nlohmann::json({"/S", "/UPDATE", "/R"}));
  EXPECT_EQ(starts[0]["stdout"], "/dev/null");
  EXPECT_EQ(starts[0]["stderr"], "/dev/null");
  EXPECT_EQ(file_mode(path), 0700u);

  const auto exits = wait_for_exits(*backend_, 1, 5s);
  ASSERT_EQ(exits.size(), 1u);
  EXPECT_EQ(exits[0].first, 0);
  const double delay = seconds_between(answered, exits[0].second);
  EXPECT_GT(delay, 0.8);
  EXPECT_LT(delay, 3.0);
}

TEST_F(UpdateLaunch, StartsAnAppImageWithoutArguments) {
  const std::string program = read_file(ORLIX_RECORDER);
  const std::string path = download("Orlix.AppImage", program, 0);
  ASSERT_TRUE(orlix_update_install(app_, slot_).has_value());
  const auto starts = wait_for_runs(1);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0]["prog"], "Orlix.AppImage");
  EXPECT_EQ(starts[0]["argv"], nlohmann::json::array());
  EXPECT_EQ(file_mode(path), 0700u);
}

TEST_F(UpdateLaunch, HandsPackagesToTheFileOpener) {
  install_recorder("xdg-open");
  for (const char* name : {"orlix_1.0_amd64.deb", "Orlix.MSI"}) {
    const std::string path = download(name, "package bytes", 13);
    auto installed = orlix_update_install(app_, slot_);
    ASSERT_TRUE(installed.has_value()) << installed.error();
    EXPECT_EQ(file_mode(path), 0600u);  // a package is opened, not run
  }
  const auto starts = wait_for_runs(2);
  ASSERT_EQ(starts.size(), 2u);
  std::vector<nlohmann::json> arguments;  // the two openers may record in either order
  for (const auto& start : starts) {
    EXPECT_EQ(start["prog"], "xdg-open");
    EXPECT_EQ(start["stdout"], "/dev/null");
    arguments.push_back(start["argv"]);
  }
  std::sort(arguments.begin(), arguments.end());
  EXPECT_EQ(arguments,
            (std::vector<nlohmann::json>{{(download_dir() / "Orlix.MSI").string()},
                                         {(download_dir() / "orlix_1.0_amd64.deb").string()}}));
}

TEST_F(UpdateLaunch, AFailedStartAnswersTheSystemTextAndKeepsRunning) {
  download("orlix.deb", "bytes", 5);  // no xdg-open on PATH
  EXPECT_EQ(orlix_update_install(app_, slot_).error(), "No such file or directory (os error 2)");
  std::this_thread::sleep_for(1300ms);
  EXPECT_TRUE(backend_->exits().empty());
}

TEST_F(UpdateLaunch, RefusesDownloadsThatAreNotComplete) {
  install_recorder("xdg-open");
  EXPECT_EQ(orlix_update_install(app_, slot_).error(), "no download in progress");

  download("a.deb", "", 0);  // begun, nothing received
  EXPECT_EQ(orlix_update_install(app_, slot_).error(), "incomplete download");

  download("a.deb", "12345", 4);  // more than announced
  EXPECT_EQ(orlix_update_install(app_, slot_).error(), "size mismatch");
  download("a.deb", "123", 4);  // less than announced
  EXPECT_EQ(orlix_update_install(app_, slot_).error(), "size mismatch");

  download("a.deb", "1234", 4);
  std::ofstream(download_dir() / "a.deb", std::ios::app) << "tampered";
  EXPECT_EQ(orlix_update_install(app_, slot_).error(), "incomplete download");
  fs::remove(download_dir() / "a.deb");
  EXPECT_EQ(orlix_update_install(app_, slot_).error(), "incomplete download");

  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(records().empty());
  EXPECT_TRUE(backend_->exits().empty());

  download("a.deb", "1234", 0);  // size not announced: the file on disk decides
  EXPECT_TRUE(orlix_update_install(app_, slot_).has_value());
}

TEST_F(UpdateLaunch, ASecondInstallStartsAgainButTheExitFollowsTheFirst) {
  install_recorder("xdg-open");
  download("a.deb", "bytes", 5);
  const auto first = Clock::now();
  ASSERT_TRUE(orlix_update_install(app_, slot_).has_value());
  std::this_thread::sleep_for(600ms);
  const auto second = Clock::now();
  ASSERT_TRUE(orlix_update_install(app_, slot_).has_value());
  EXPECT_EQ(wait_for_runs(2).size(), 2u);
  const auto exits = wait_for_exits(*backend_, 1, 5s);
  ASSERT_FALSE(exits.empty());
  EXPECT_GT(seconds_between(first, exits[0].second), 0.8);
  EXPECT_LT(exits[0].second, second + 850ms);  // the first countdown, not the second
}

// Released processes are reaped once they end; the shell's event loop runs the reaping.
TEST_F(UpdateLaunch, StartedProgramsNeverLingerAsZombies) {
  install_recorder("xdg-open");
  download("a.deb", "bytes", 5);
  ASSERT_TRUE(orlix_update_install(app_, slot_).has_value());
  const auto starts = wait_for_runs(1);
  ASSERT_EQ(starts.size(), 1u);
  const pid_t pid = starts[0]["pid"].get<pid_t>();
  const auto deadline = Clock::now() + 5s;
  while (::kill(pid, 0) == 0 && Clock::now() < deadline) {
    g_main_context_iteration(nullptr, FALSE);
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_NE(::kill(pid, 0), 0) << "process " << pid << " was not reaped";
}

// When the window shell no longer takes the exit request, the countdown ends the process
// itself with status 0.
TEST_F(UpdateLaunch, EndsTheProcessItselfWhenTheShellCannotTakeTheExit) {
  install_recorder("xdg-open");
  download("a.deb", "bytes", 5);
  EXPECT_EXIT(
      {
        auto refusing = std::make_shared<RecordingBackend>(false);
        const webshell::AppHandle app(refusing);
        if (!orlix_update_install(app, slot_)) std::_Exit(2);
        std::this_thread::sleep_for(10s);
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace orlix::test
