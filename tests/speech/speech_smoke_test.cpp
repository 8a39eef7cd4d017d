// The argument vectors that the speech commands build, handed to the real spd-say talking to a
// private speech-dispatcher whose only output module synthesizes nothing. Skipped where the
// programs are not installed.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <glib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "child_processes.h"
#include "child_process.h"
#include "speech.h"
#include "speech_arguments.h"

extern char** environ;

namespace orlix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool on_path(const char* program) {
  gchar* found = g_find_program_in_path(program);
  const bool ok = found != nullptr;
  g_free(found);
  return ok;
}

class RealSpeechProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!on_path("spd-say") || !on_path("speech-dispatcher") || !on_path("which"))
      GTEST_SKIP() << "spd-say or speech-dispatcher is not installed";
    char pattern[] = "/tmp/orlix-speechd-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    const fs::path conf = root_ / "conf";
    fs::create_directories(conf / "modules");
    fs::create_directories(root_ / "log");
    fs::create_directories(root_ / "run");
    fs::permissions(root_ / "run", fs::perms::owner_all);
    socket_ = root_ / "run" / "speechd.sock";
    {
      std::ofstream main(conf / "speechd.conf");
      // libao falls back to its null driver where no sound device exists.
      main << "LogLevel 3\nLogDir \"" << (root_ / "log").string() << "\"\n"
           << "AudioOutputMethod \"libao\"\n"
           << "AddModule \"quiet\" \"sd_generic\" \"quiet.conf\"\nDefaultModule quiet\n";
      std::ofstream module(conf / "modules" / "quiet.conf");
      module << "GenericExecuteSynth \"true\"\nAddVoice \"en\" \"MALE1\" \"x\"\n"
             << "AddVoice \"fa\" \"MALE1\" \"x\"\n";
    }
    // Everything the client and the server look for lies inside the private directory.
    setenv("HOME", root_.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root_ / "run").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    setenv("SPEECHD_ADDRESS", ("unix_socket:" + socket_.string()).c_str(), 1);

    // The server and its output module share a process group of their own, ended in TearDown;
    // the server also ends by itself after 10 s without clients.
    const std::string conf_dir = conf.string();
    const std::string socket = socket_.string();
    const std::string server_log = (root_ / "server.out").string();
    std::vector<std::string> argv{"speech-dispatcher", "-s", "-l",   "3",  "-C", conf_dir, "-c",
                                  "unix_socket",       "-S", socket, "-t", "10"};
    std::vector<char*> raw;
    raw.reserve(argv.size() + 1);
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, server_log.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    const int rc = posix_spawnp(&server_, raw[0], &actions, &attr, raw.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ASSERT_EQ(rc, 0) << system_error_text(rc);

    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!fs::exists(socket_) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(fs::exists(socket_)) << "speech-dispatcher did not come up; see " << server_log;
  }

  void TearDown() override {
    if (server_ > 0) {
      // The server closes and reaps its output module itself; what remains is killed after.
      kill(server_, SIGTERM);
      int status = 0;
      const auto deadline = std::chrono::steady_clock::now() + 3s;
      while (waitpid(server_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
          kill(-server_, SIGKILL);
          waitpid(server_, &status, 0);
          break;
        }
        std::this_thread::sleep_for(20ms);
      }
      kill(-server_, SIGKILL);  // the output module, should it still be there
    }
    if (!root_.empty()) fs::remove_all(root_);
  }

  fs::path root_, socket_;
  pid_t server_ = -1;
};

// How many processes (running or zombie) have this test process as parent, `except` aside.
int children_besides(pid_t except) {
  int count = 0;
  for (const auto& child : speech_test::children()) {
    if (child.pid != except) ++count;
  }
  return count;
}

int run_to_end(const std::vector<std::string>& argv) {
  const auto pid = start_process(argv, Streams::null_device, /*search_path=*/true);
  if (!pid) {
    ADD_FAILURE() << pid.error();
    return -1;
  }
  const auto status = wait_process(*pid);
  return status ? *status : -1;
}

TEST_F(RealSpeechProgram, AcceptsTheArgumentVectors) {
  const struct {
    std::string text;
    std::optional<std::string> lang;
    float rate;
  } cases[] = {
      {"salaam", "fa-IR", 1.0F}, {"hello there", "en_US", 0.1F},
      {"hi", "", 2.0F},          {"-5 degrees", std::nullopt, 0.875F},
      {"--help", "-x", 1.0F},    {"two\nlines \"quoted\"", "de", 1.5F},
  };
  for (const auto& c : cases) {
    const auto argv = speak_command(c.text, c.lang, c.rate);
    EXPECT_EQ(run_to_end(argv), 0) << testing::PrintToString(argv);
  }
  EXPECT_EQ(run_to_end(cancel_command()), 0);
  EXPECT_EQ(run_to_end(probe_command()), 0);
}

TEST_F(RealSpeechProgram, CommandsRunThroughTheRealPrograms) {
  EXPECT_EQ(tts_available(), webshell::CommandResult(webshell::Json(true)));
  EXPECT_EQ(tts_speak("-hello", "en-GB", 1.25F), webshell::CommandResult(webshell::Json(nullptr)));
  EXPECT_EQ(tts_stop(), webshell::CommandResult(webshell::Json(nullptr)));
  // The released speech process is reaped by the default main context.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  bool reaped = false;
  while (!reaped && std::chrono::steady_clock::now() < deadline) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    reaped = children_besides(server_) == 0;
    if (!reaped) std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(reaped);
}

}  // namespace
}  // namespace orlix
