/*
 * Exercises startup from building the configuration on a dedicated thread to the ways the process
 * ends when a step fails. StartupSeams lets a test replace the configuration builder and the
 * thread starter, so failures can be provoked on demand. Cases that end the process run under
 * EXPECT_EXIT, which executes them in a child process and matches both its exit status and its
 * stderr.
 */
#include "startup.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <new>

namespace orlix {
namespace {

// Reads the attributes of the running thread, not the defaults for new ones. It answers 0 when
// they cannot be read, which no size expectation here accepts.
std::size_t current_stack_size() {
  pthread_attr_t attr;
  std::size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    pthread_attr_getstacksize(&attr, &size);
    pthread_attr_destroy(&attr);
  }
  return size;
}

webshell::Config small_config() {
  webshell::Config config;
  config.identifier = "test.config";
  return config;
}

TEST(Startup, TitleIsTheExactPersianText) {
  EXPECT_EQ(kWindowTitle, "دستیارِ نوشتن");
  // Twelve code points of two UTF-8 bytes each, the vowel mark included, plus one space: 12 * 2 +
  // 1 = 25.
  EXPECT_EQ(kWindowTitle.size(), 25U);
}

TEST(Startup, ConfigurationIsBuiltOnItsOwnEightMebibyteThread) {
  const pthread_t main_thread = pthread_self();
  bool on_other_thread = false;
  std::size_t stack = 0;
  StartupSeams seams;
  // The returned configuration comes from this builder, so both captured locals have been written
  // by the time the call below returns.
  seams.build_config = [&]() -> std::expected<webshell::Config, std::string> {
    on_other_thread = pthread_equal(pthread_self(), main_thread) == 0;
    stack = current_stack_size();
    return small_config();
  };
  const webshell::Config config = configuration_on_own_thread(seams);
  EXPECT_EQ(config.identifier, "test.config");
  EXPECT_TRUE(on_other_thread);
  EXPECT_EQ(stack, std::size_t{8} << 20);
}

TEST(Startup, ThreadThatCannotBeCreatedAnswersTheSystemError) {
  bool ran = false;
  // Far beyond any address space: pthread_create fails and says why.
  auto huge = run_on_new_thread(std::numeric_limits<std::size_t>::max() / 2, [&] { ran = true; });
  ASSERT_FALSE(huge.has_value());
  // The text must carry the system's error number, not just a general message.
  EXPECT_NE(huge.error().find("(os error "), std::string::npos) << huge.error();
  // Below the minimum: refused before any thread exists.
  auto tiny = run_on_new_thread(1, [&] { ran = true; });
  ASSERT_FALSE(tiny.has_value());
  // Both attempts share this flag, so one check covers the oversized and the undersized request.
  EXPECT_FALSE(ran);
}

using StartupDeathTest = ::testing::Test;

// GoogleTest runs suites whose names end in DeathTest before the others, which keeps forking ahead
// of tests that start threads.
TEST(StartupDeathTest, NoThreadIsTheFatalStop) {
  StartupSeams seams;
  seams.build_config = [] { return std::expected<webshell::Config, std::string>(small_config()); };
  seams.start_thread = [](std::size_t stack_bytes,
                          const std::function<void()>&) -> std::expected<void, std::string> {
    // A wrong stack size leaves with status 3 instead of SIGABRT, so the child's exit check fails.
    // An EXPECT here would be recorded in the child and lost.
    if (stack_bytes != kConfigThreadStack) std::_Exit(3);
    return std::unexpected(std::string("Resource temporarily unavailable (os error 11)"));
  };
  EXPECT_EXIT(configuration_on_own_thread(seams), ::testing::KilledBySignal(SIGABRT),
              "^unable to create thread with 8MiB stack: Resource temporarily unavailable "
              "\\(os error 11\\)\n$");
}

TEST(StartupDeathTest, ConfigurationFailureIsOneLineAndStatus101) {
  StartupSeams seams;
  seams.build_config = [] {
    // The message deliberately contains a newline; the expected output below has a space in its
    // place, keeping the report on one line.
    return std::expected<webshell::Config, std::string>(
        std::unexpect, "capability main: pattern does not compile\nat \"https://[\"");
  };
  EXPECT_EXIT(configuration_on_own_thread(seams), ::testing::ExitedWithCode(101),
              "^generated configuration panicked during creation: capability main: pattern does "
              "not compile at \"https://\\[\"\n$");
}

TEST(StartupDeathTest, ConfigurationThatThrowsIsAFailureToo) {
  StartupSeams seams;
  // An exception that escaped the thread's function would call std::terminate and end in SIGABRT.
  // Status 101 proves it was caught and its what() text reported like an ordinary build error.
  seams.build_config = []() -> std::expected<webshell::Config, std::string> {
    throw std::bad_alloc();
  };
  EXPECT_EXIT(configuration_on_own_thread(seams), ::testing::ExitedWithCode(101),
              "^generated configuration panicked during creation: std::bad_alloc\n$");
}

TEST(StartupDeathTest, ApplicationThatCannotBeBuiltIsTheFatalStop) {
  StartupSeams seams;
  seams.build_config = [] { return std::expected<webshell::Config, std::string>(small_config()); };
  // Without a display the window shell cannot build the application. The child gets its own
  // data directories, so nothing it might create lands in the user's profile.
  char home[] = "/tmp/orlix-startup-test-XXXXXX";
  // mkdtemp writes the generated name over the X characters, so the path has to be a writable
  // array.
  ASSERT_NE(mkdtemp(home), nullptr);
  EXPECT_EXIT(
      {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"})
          setenv(name, home, 1);
        run_shell("https://example.org/", seams);
      },
      ::testing::KilledBySignal(SIGABRT), "error while running orlix desktop shell: .+");
  // The environment changes happened in the child alone, and the parent still holds the path, so
  // it does the clean-up once the child has ended.
  std::filesystem::remove_all(home);
}

TEST(StartupDeathTest, FatalStopWritesMessageAndErrorThenAborts) {
  EXPECT_EXIT(fatal_stop("invalid ORLIX_PANEL_URL", "missing host"),
              ::testing::KilledBySignal(SIGABRT), "^invalid ORLIX_PANEL_URL: missing host\n$");
  // Without a second argument the message stands alone, with no trailing colon.
  EXPECT_EXIT(fatal_stop("stop"), ::testing::KilledBySignal(SIGABRT), "^stop\n$");
}

}  // namespace
}  // namespace orlix
