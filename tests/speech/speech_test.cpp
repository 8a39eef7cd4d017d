// The speech commands against the recording stand-ins: argument vectors, stream targets, which
// starts are waited for, and that no released speech process is left behind as a zombie.
#include "speech.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <glib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "child_processes.h"
#include "child_process.h"

namespace orlix {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using Argv = std::vector<std::string>;
using namespace std::chrono_literals;

using speech_test::children;

bool any_zombie() {
  for (const auto& c : children())
    if (c.zombie) return true;
  return false;
}

// Runs the default main context (where released processes are reaped) until `done` holds.
template <typename Done>
bool iterate_until(Done done, std::chrono::milliseconds limit = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// A fresh directory first on PATH holding the recorder as `which` and `spd-say`, a log of the
// runs, and the test's own standard output and error sent to a file, so that "inherited" has
// a target of its own to compare with.
class SpeechCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orlix-speech-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    bin_ = root_ / "bin";
    fs::create_directory(bin_);
    log_ = root_ / "runs.jsonl";
    install("which");
    install("spd-say");
    saved_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    // Only the stand-ins can be found: a real speech program must never be reached.
    setenv("PATH", bin_.c_str(), 1);
    setenv("ORLIX_RECORD_LOG", log_.c_str(), 1);

    std::fflush(stdout);
    std::fflush(stderr);
    own_output_ = root_ / "own-output";
    const int fd = open(own_output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    saved_stdout_ = dup(STDOUT_FILENO);
    saved_stderr_ = dup(STDERR_FILENO);
    dup2(fd, STDOUT_FILENO);
    dup2(fd, STDERR_FILENO);
    close(fd);
  }

  void TearDown() override {
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(saved_stdout_, STDOUT_FILENO);
    dup2(saved_stderr_, STDERR_FILENO);
    close(saved_stdout_);
    close(saved_stderr_);
    std::ifstream captured(own_output_);
    std::cout << captured.rdbuf() << std::flush;  // whatever gtest printed meanwhile
    unsetenv("ORLIX_FAKE_SLEEP_SPD_SAY");
    setenv("PATH", saved_path_.c_str(), 1);
    fs::remove_all(root_);
  }

  void install(const std::string& name) { fs::create_symlink(ORLIX_RECORDER, bin_ / name); }

  std::vector<json> runs() const {
    std::vector<json> out;
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);) out.push_back(json::parse(line));
    return out;
  }

  void clear_runs() const { fs::remove(log_); }

  std::vector<json> starts() const {
    std::vector<json> out;
    for (const auto& r : runs())
      if (r["event"] == "start") out.push_back(r);
    return out;
  }

  // Every started run has also exited.
  bool all_exited() const {
    int open = 0;
    for (const auto& r : runs()) open += r["event"] == "start" ? 1 : -1;
    return open == 0;
  }

  // Waits until every recorded run (including a released speech process) has exited and been
  // reaped, then answers the argument vectors in start order, with the program name first.
  std::vector<Argv> settled_commands() const {
    EXPECT_TRUE(iterate_until([&] { return children().empty() && all_exited(); }))
        << "a run did not end, or a child was left unreaped";
    EXPECT_FALSE(any_zombie());
    std::vector<Argv> out;
    for (const auto& r : starts()) {
      Argv argv{r["prog"].get<std::string>()};
      for (const auto& a : r["argv"]) argv.push_back(a.get<std::string>());
      out.push_back(argv);
    }
    return out;
  }

  // Whether the run that started as number `index` exited before the next one started.
  bool waited_for(std::size_t index) const {
    const auto all = runs();
    std::size_t seen = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (all[i]["event"] != "start" || seen++ != index) continue;
      const auto pid = all[i]["pid"];
      for (std::size_t j = i + 1; j < all.size(); ++j) {
        if (all[j]["event"] == "exit" && all[j]["pid"] == pid) return true;
        if (all[j]["event"] == "start") return false;
      }
      return false;
    }
    return false;
  }

  std::string own_stdout() const { return fs::canonical(own_output_).string(); }

  fs::path root_, bin_, log_, own_output_;
  std::string saved_path_;
  int saved_stdout_ = -1;
  int saved_stderr_ = -1;
};

const Argv kProbe{"which", "spd-say"};
const Argv kCancel{"spd-say", "-C"};

TEST_F(SpeechCommands, SpeakBuildsTheArgumentVector) {
  const std::string emoji = "\xF0\x9F\x98\x80";
  std::string long_text(399, 'a');
  long_text += emoji + "tail";
  const struct {
    std::string text;
    std::optional<std::string> lang;
    float rate;
    Argv speech;
  } cases[] = {
      {"salaam", "fa-IR", 1.0F, {"spd-say", "-r", "0", "-l", "fa", "--", "salaam"}},
      {"hi", "en_US", 0.875F, {"spd-say", "-r", "-13", "-l", "en", "--", "hi"}},
      {"hi", "FA-ir", 1.125F, {"spd-say", "-r", "13", "-l", "FA", "--", "hi"}},
      {"hi", "", 2.5F, {"spd-say", "-r", "100", "-l", "", "--", "hi"}},
      {"hi", "-x", 0.0F, {"spd-say", "-r", "-90", "-l", "", "--", "hi"}},
      {"hi", std::nullopt, 1.5F, {"spd-say", "-r", "50", "--", "hi"}},
      {"-5 degrees", std::nullopt, 1.0F, {"spd-say", "-r", "0", "--", "-5 degrees"}},
      {"--help", "de", 1.0F, {"spd-say", "-r", "0", "-l", "de", "--", "--help"}},
      {"  both ends\t\n", std::nullopt, 1.0F, {"spd-say", "-r", "0", "--", "  both ends\t\n"}},
      {"it's \"one\"\nargument; $(no) `shell`",
       std::nullopt,
       1.0F,
       {"spd-say", "-r", "0", "--", "it's \"one\"\nargument; $(no) `shell`"}},
      {long_text, std::nullopt, 1.0F, {"spd-say", "-r", "0", "--", std::string(399, 'a') + emoji}},
      {"a\xED\xA0\x80",
       std::nullopt,
       1.0F,  // a lone surrogate that slipped through as bytes
       {"spd-say", "-r", "0", "--", "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    clear_runs();
    const auto result = tts_speak(c.text, c.lang, c.rate);
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(*result, webshell::Json(nullptr));
    EXPECT_EQ(settled_commands(), (std::vector<Argv>{kProbe, kCancel, c.speech}));
  }
}

TEST_F(SpeechCommands, SpeakWaitsForProbeAndCancelButNotForTheSpeech) {
  // Each spd-say run (the cancel step and the speech) takes 0.5 s.
  setenv("ORLIX_FAKE_SLEEP_SPD_SAY", "0.5", 1);
  ASSERT_TRUE(tts_speak("first", std::nullopt, 1.0F).has_value());
  const auto at_return = runs();
  // Let the first speech record its start before the second request's probe can.
  ASSERT_TRUE(iterate_until([&] { return starts().size() == 3; }));
  ASSERT_TRUE(tts_speak("second", std::nullopt, 1.0F).has_value());
  EXPECT_EQ(settled_commands(), (std::vector<Argv>{kProbe,
                                                   kCancel,
                                                   {"spd-say", "-r", "0", "--", "first"},
                                                   kProbe,
                                                   kCancel,
                                                   {"spd-say", "-r", "0", "--", "second"}}));

  // The first call returned with its cancel step finished and its speech still running.
  int exits = 0;
  for (const auto& r : at_return) exits += r["event"] == "exit" ? 1 : 0;
  EXPECT_EQ(exits, 2);
  EXPECT_TRUE(waited_for(0));
  EXPECT_TRUE(waited_for(1));
  EXPECT_FALSE(waited_for(2));
  // The second request's cancel step ran while the first speech was still going.
  EXPECT_TRUE(waited_for(4));

  const auto s = starts();
  ASSERT_EQ(s.size(), 6U);
  for (std::size_t i : {0U, 3U}) {
    EXPECT_EQ(s[i]["stdout"], "/dev/null");
    EXPECT_EQ(s[i]["stderr"], "/dev/null");
  }
  for (std::size_t i : {1U, 4U}) {
    EXPECT_EQ(s[i]["stdout"], own_stdout());
    EXPECT_EQ(s[i]["stderr"], own_stdout());
  }
  for (std::size_t i : {2U, 5U}) {
    EXPECT_EQ(s[i]["stdout"], "/dev/null");
    EXPECT_EQ(s[i]["stderr"], "/dev/null");
  }
}

TEST_F(SpeechCommands, BlankTextStartsNothingButTheProbe) {
  const char* blank[] = {"", "   ", " \t\r\n ", "\xE3\x80\x80", "\xC2\xA0\xE2\x80\xA8"};
  for (const char* text : blank) {
    SCOPED_TRACE(text);
    clear_runs();
    const auto result = tts_speak(text, "fa-IR", 1.0F);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, webshell::Json(nullptr));
    EXPECT_EQ(settled_commands(), std::vector<Argv>{kProbe});
  }
  // Blank is decided on the cut text: 400 spaces then a letter is blank.
  clear_runs();
  ASSERT_TRUE(tts_speak(std::string(400, ' ') + "x", std::nullopt, 1.0F).has_value());
  EXPECT_EQ(settled_commands(), std::vector<Argv>{kProbe});
  // A zero-width space is not white space.
  clear_runs();
  ASSERT_TRUE(tts_speak("\xE2\x80\x8B", std::nullopt, 1.0F).has_value());
  EXPECT_EQ(settled_commands().size(), 3U);
}

TEST_F(SpeechCommands, StopCancelsAndWaits) {
  const auto result = tts_stop();
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, webshell::Json(nullptr));
  EXPECT_EQ(settled_commands(), (std::vector<Argv>{kProbe, kCancel}));
  EXPECT_TRUE(waited_for(0));
  EXPECT_TRUE(waited_for(1));
  const auto s = starts();
  EXPECT_EQ(s[0]["stdout"], "/dev/null");
  EXPECT_EQ(s[1]["stdout"], own_stdout());
  EXPECT_EQ(s[1]["stderr"], own_stdout());
}

TEST_F(SpeechCommands, FailingCancelStepIsIgnored) {
  setenv("ORLIX_FAKE_STATUS_SPD_SAY", "3", 1);
  EXPECT_EQ(tts_stop(), webshell::CommandResult(webshell::Json(nullptr)));
  const auto result = tts_speak("hi", std::nullopt, 1.0F);
  unsetenv("ORLIX_FAKE_STATUS_SPD_SAY");
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(settled_commands().size(), 5U);
}

TEST_F(SpeechCommands, WithoutTheSpeechProgram) {
  fs::remove(bin_ / "spd-say");
  for (const char* text : {"hello", "   "}) {  // the probe comes before the blank test
    clear_runs();
    EXPECT_EQ(tts_speak(text, "fa", 1.0F),
              webshell::CommandResult(std::unexpected("no tts backend")));
    EXPECT_EQ(settled_commands(), std::vector<Argv>{kProbe});
  }
  clear_runs();
  EXPECT_EQ(tts_stop(), webshell::CommandResult(webshell::Json(nullptr)));
  EXPECT_EQ(settled_commands(), std::vector<Argv>{kProbe});

  // Nor `which`: nothing can start at all.
  fs::remove(bin_ / "which");
  EXPECT_EQ(tts_speak("hello", std::nullopt, 1.0F),
            webshell::CommandResult(std::unexpected("no tts backend")));
  EXPECT_EQ(tts_stop(), webshell::CommandResult(webshell::Json(nullptr)));
}

TEST_F(SpeechCommands, NulCharacterIsRefusedAfterTheCancelStep) {
  const auto refused =
      start_process({"spd-say", std::string("a\0b", 3)}, Streams::null_device, true);
  ASSERT_FALSE(refused.has_value());
  const struct {
    std::string text;
    std::optional<std::string> lang;
  } cases[] = {
      {std::string("a\0b", 3), std::nullopt},
      {std::string("\0", 1), "fa"},
      {"hi", std::string("f\0a", 3)},
  };
  for (const auto& c : cases) {
    clear_runs();
    EXPECT_EQ(tts_speak(c.text, c.lang, 1.0F),
              webshell::CommandResult(std::unexpected(refused.error())));
    EXPECT_EQ(settled_commands(), (std::vector<Argv>{kProbe, kCancel}));
  }
}

TEST_F(SpeechCommands, SpeechThatCannotStartReportsTheSystemError) {
  // `which` finds spd-say, but the system cannot run it (and finds no other on PATH).
  fs::remove(bin_ / "spd-say");
  {
    std::ofstream script(bin_ / "spd-say");
    script << "#!/nonexistent/interpreter\n";
  }
  fs::permissions(bin_ / "spd-say", fs::perms::owner_all);
  EXPECT_EQ(tts_speak("hi", std::nullopt, 1.0F),
            webshell::CommandResult(std::unexpected("No such file or directory (os error 2)")));
  EXPECT_EQ(settled_commands(), std::vector<Argv>{kProbe});
}

// tts_available decides once per process, so each direction runs in a process of its own.
TEST_F(SpeechCommands, AvailabilityIsRememberedWhenPresent) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        bool ok = tts_available() == webshell::CommandResult(webshell::Json(true));
        fs::remove(bin_ / "spd-say");
        ok = ok && tts_available() == webshell::CommandResult(webshell::Json(true));
        ok = ok && starts().size() == 1;  // probed once
        // The other commands do see the removal.
        ok = ok && tts_speak("hi", std::nullopt, 1.0F) ==
                       webshell::CommandResult(std::unexpected("no tts backend"));
        fs::remove_all(root_);
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(SpeechCommands, AvailabilityIsRememberedWhenAbsent) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  fs::remove(bin_ / "spd-say");
  EXPECT_EXIT(
      {
        bool ok = tts_available() == webshell::CommandResult(webshell::Json(false));
        install("spd-say");
        ok = ok && tts_available() == webshell::CommandResult(webshell::Json(false));
        ok = ok && starts().size() == 1;
        ok = ok && tts_speak("hi", std::nullopt, 1.0F).has_value();
        fs::remove_all(root_);
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A cancel step that never ends is ended after its time limit (SIGKILL, so also a program that
// ignores SIGTERM) and reaped; the call answers as for a failed step. The cancel steps right
// after it are not started at all, while the probe and the speech still run. In a child
// process each, as the time-out's effect lasts a few seconds.
class HungCancelStep : public SpeechCommands {
 protected:
  bool run_case(const char* mode) {
    setenv("ORLIX_FAKE_HANG_SPD_SAY", mode, 1);
    const auto started = std::chrono::steady_clock::now();
    bool ok = tts_stop() == webshell::CommandResult(webshell::Json(nullptr));
    ok = ok && std::chrono::steady_clock::now() - started < 10s;
    ok = ok && children().empty();  // the hung cancel step is gone, not only abandoned
    ok = ok && tts_stop() == webshell::CommandResult(webshell::Json(nullptr));
    unsetenv("ORLIX_FAKE_HANG_SPD_SAY");
    ok = ok && tts_speak("hi", std::nullopt, 1.0F).has_value();
    const std::vector<Argv> expected{
        kProbe, kCancel, kProbe, kProbe, {"spd-say", "-r", "0", "--", "hi"}};
    // The killed step records no exit: wait for the speech's own exit and reaping only.
    ok = ok && iterate_until([&] {
           return starts().size() == expected.size() &&
                  runs().size() == 2 * expected.size() - 1 && children().empty();
         });
    std::vector<Argv> seen;
    for (const auto& r : starts()) {
      Argv argv{r["prog"].get<std::string>()};
      for (const auto& a : r["argv"]) argv.push_back(a.get<std::string>());
      seen.push_back(argv);
    }
    return ok && seen == expected;
  }
};

TEST_F(HungCancelStep, IsEndedAndTheNextOnesAreSkipped) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const char* mode : {"forever", "term-proof"}) {
    SCOPED_TRACE(mode);
    clear_runs();
    EXPECT_EXIT(
        {
          const bool ok = run_case(mode);
          fs::remove_all(root_);
          std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

// A released process that has already exited when it is released is still reaped.
TEST(ReleasedProcess, IsReapedEvenWhenItEndedFirst) {
  const auto pid = start_process({"true"}, Streams::null_device, true);
  ASSERT_TRUE(pid.has_value());
  ASSERT_TRUE(iterate_until(any_zombie));
  release_process(*pid);
  EXPECT_TRUE(iterate_until([] { return children().empty(); }));
  EXPECT_EQ(kill(*pid, 0), -1);  // gone from the process table
}

}  // namespace
}  // namespace orlix
