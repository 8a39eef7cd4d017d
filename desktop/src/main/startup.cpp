#include "startup.h"

#include <pthread.h>

#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "command_registry.h"
#include "fatal_stop.h"
#include "child_process.h"
#include "panel_address.h"
#include "setup_hook.h"
#include "shell_config.h"
#include "webshell/app.h"

namespace orlix {

namespace {

void* run_work(void* work) {
  // `work` is the caller's std::function, alive until pthread_join has returned.
  (*static_cast<const std::function<void()>*>(work))();
  return nullptr;
}

}  // namespace

std::expected<void, std::string> run_on_new_thread(std::size_t stack_bytes,
                                                   const std::function<void()>& work) {
  pthread_attr_t attr;
  if (const int rc = pthread_attr_init(&attr); rc != 0)
    return std::unexpected(system_error_text(rc));
  int rc = pthread_attr_setstacksize(&attr, stack_bytes);
  pthread_t thread{};
  if (rc == 0)
    rc = pthread_create(&thread, &attr, run_work,
                        const_cast<void*>(static_cast<const void*>(&work)));
  pthread_attr_destroy(&attr);
  if (rc != 0) return std::unexpected(system_error_text(rc));
  if (const int join = pthread_join(thread, nullptr); join != 0) {
    // The thread exists and may still run `work`, which lives in our caller's frame: going on
    // would be unsafe, and nothing can be done about a join that fails.
    fatal_stop("unable to wait for the configuration thread", system_error_text(join));
  }
  return {};
}

webshell::Config configuration_on_own_thread(const StartupSeams& seams) {
  const ConfigBuilder build = seams.build_config ? seams.build_config : ConfigBuilder(build_config);
  const ThreadStarter start =
      seams.start_thread ? seams.start_thread : ThreadStarter(run_on_new_thread);

  std::optional<std::expected<webshell::Config, std::string>> outcome;
  const std::function<void()> work = [&] {
    // Nothing may escape the thread's start routine; a throw (memory exhausted) is a failure
    // of the configuration like any other.
    try {
      outcome.emplace(build());
    } catch (const std::exception& e) {
      outcome.emplace(std::unexpected(std::string(e.what())));
    } catch (...) {
      outcome.emplace(std::unexpected(std::string("unknown failure")));
    }
  };
  if (auto started = start(kConfigThreadStack, work); !started)
    fatal_stop("unable to create thread with 8MiB stack", started.error());
  if (!outcome)
    outcome.emplace(std::unexpected(std::string("the configuration thread did not run")));

  if (!*outcome) {
    write_stderr_line("generated configuration panicked during creation: " + outcome->error());
    std::_Exit(kConfigFailureStatus);
  }
  return std::move(**outcome);
}

void run_shell(std::string_view panel_address, const StartupSeams& seams) {
  // Parsed once, first, as on Windows: an address that cannot load stops the shell before any
  // thread, display or web context exists.
  auto panel = resolve_panel_address(panel_address);
  if (!panel) fatal_stop("invalid ORLIX_PANEL_URL", panel.error());
  webshell::Builder builder;
  builder.setup(make_setup_hook(std::move(*panel), std::string(kWindowTitle)));
  webshell::Config config = configuration_on_own_thread(seams);
  builder.invoke_handler(make_command_handler());
  auto app = std::move(builder).build(std::move(config));
  if (!app) fatal_stop("error while running orlix desktop shell", app.error());
  app->run();
}

}  // namespace orlix
