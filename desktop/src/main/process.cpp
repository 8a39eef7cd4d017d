#include "process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include <glib.h>

#include "webshell/child_environment.h"

namespace orlix {

std::expected<pid_t, std::string> start_process(const std::vector<std::string>& argv,
                                                Streams streams, bool search_path) {
  if (auto fault = argument_vector_fault(argv); !fault.empty())
    return std::unexpected(std::move(fault));
  std::vector<char*> raw;
  raw.reserve(argv.size() + 1);
  for (const auto& arg : argv) raw.push_back(const_cast<char*>(arg.c_str()));
  raw.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  if (int rc = posix_spawn_file_actions_init(&actions); rc != 0)
    return std::unexpected(system_error_text(rc));
  if (streams == Streams::null_device) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  // The user's environment, without what the shell set for its own toolkit and engine.
  std::vector<std::string> environment = webshell::child_environment();
  std::vector<char*> envp;
  envp.reserve(environment.size() + 1);
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  const int rc = search_path
                     ? posix_spawnp(&pid, raw[0], &actions, nullptr, raw.data(), envp.data())
                     : posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return std::unexpected(system_error_text(rc));
  return pid;
}

std::expected<int, std::string> wait_process(pid_t pid) {
  int status = 0;
  for (;;) {
    const pid_t got = waitpid(pid, &status, 0);
    if (got == pid) break;
    if (got < 0 && errno == EINTR) continue;
    return std::unexpected(system_error_text(errno));
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

void release_process(pid_t pid) {
  // GLib's child watch reaps exactly this pid when it exits (waitpid on that pid only, so the
  // processes that the shell waits for itself are untouched) and runs on the default context.
  g_child_watch_add(pid, [](GPid child, gint, gpointer) { g_spawn_close_pid(child); }, nullptr);
}

}  // namespace orlix
