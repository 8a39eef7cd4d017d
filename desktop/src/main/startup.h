// The life of the process from main to the event loop: build the configuration on its own
// thread, register the setup hook and the command handler, build and run the application, and
// turn every start-up failure into its fixed stop. Main thread only.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "fatal_stop.h"
#include "webshell/config.h"

namespace orlix {

// The configuration is a large value whose construction wants a deep stack.
inline constexpr std::size_t kConfigThreadStack = std::size_t{8} * 1024 * 1024;
// Exit status when the built-in configuration cannot be built.
inline constexpr int kConfigFailureStatus = 101;

// "دستیارِ نوشتن": 13 code points, 25 bytes (U+06CC fourth, the kasra U+0650 after the sixth).
inline constexpr std::string_view kWindowTitle =
    "\xD8\xAF\xD8\xB3\xD8\xAA\xDB\x8C\xD8\xA7\xD8\xB1\xD9\x90 "
    "\xD9\x86\xD9\x88\xD8\xB4\xD8\xAA\xD9\x86";

// Builds the configuration; an error is the reason it could not be built.
using ConfigBuilder = std::function<std::expected<webshell::Config, std::string>()>;

// Runs `work` to its end on a new thread with a stack of `stack_bytes` and waits for it. The
// error is the system's text when the thread cannot be created (then `work` never runs).
using ThreadStarter = std::function<std::expected<void, std::string>(
    std::size_t stack_bytes, const std::function<void()>& work)>;

// The real thread starter: pthread_create with an explicit stack size, then pthread_join.
std::expected<void, std::string> run_on_new_thread(std::size_t stack_bytes,
                                                   const std::function<void()>& work);

// The pieces of start-up that tests replace to reach each failure path.
struct StartupSeams {
  ConfigBuilder build_config;  // empty: the built-in configuration (shell_config.h)
  ThreadStarter start_thread;  // empty: run_on_new_thread
};

// Builds the configuration on a kConfigThreadStack thread. A thread that cannot be created is
// the fatal stop "unable to create thread with 8MiB stack"; a configuration that cannot be
// built writes one line to standard error and exits with kConfigFailureStatus.
webshell::Config configuration_on_own_thread(const StartupSeams& seams = {});

// Start-up as a whole, for the panel address of this executable. Never returns: the process
// ends inside the event loop, or at a start-up failure.
[[noreturn]] void run_shell(std::string_view panel_address, const StartupSeams& seams = {});

}  // namespace orlix
