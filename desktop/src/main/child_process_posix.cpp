#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>

#include <glib.h>

#include "webshell/child_environment.h"

namespace orlix {

std::expected<pid_t, std::string> start_process(const std::vector<std::string>& argv,
                                                Streams streams, bool search_path, Group group) {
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

  // The child starts with no signal blocked and every signal at its default action, whatever
  // the starting thread blocks or the shell ignores: a program that waits for SIGCHLD or
  // SIGTERM (a service that the child starts and that outlives it) must get them.
  posix_spawnattr_t attributes;
  if (int rc = posix_spawnattr_init(&attributes); rc != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return std::unexpected(system_error_text(rc));
  }
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (group == Group::own) {
    flags |= POSIX_SPAWN_SETPGROUP;
    posix_spawnattr_setpgroup(&attributes, 0);
  }
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, flags);

  pid_t pid = -1;
  const int rc = search_path
                     ? posix_spawnp(&pid, raw[0], &actions, &attributes, raw.data(), envp.data())
                     : posix_spawn(&pid, raw[0], &actions, &attributes, raw.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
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

namespace {

// Whether the process has exited (it stays a zombie, so its pid and group id stay ours);
// nullopt when waiting for it failed.
std::optional<bool> has_exited(pid_t pid) {
  siginfo_t info{};
  for (;;) {
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0)
      return info.si_pid == pid;
    if (errno != EINTR) return std::nullopt;
  }
}

}  // namespace

std::expected<int, std::string> wait_process_for(pid_t pid, std::chrono::milliseconds limit,
                                                 const std::atomic<bool>* give_up) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + limit;
  // A pidfd tells of the exit without polling; without one (an old kernel) the state is looked
  // at every few milliseconds.
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  for (;;) {
    const auto exited = has_exited(pid);
    if (!exited) {
      const int error = errno;
      if (pidfd >= 0) close(pidfd);
      return std::unexpected(system_error_text(error));
    }
    if (*exited) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0 || (give_up && *give_up)) {
      if (pidfd >= 0) close(pidfd);
      end_process(pid);
      return std::unexpected("timed out after " + std::to_string(limit.count()) + " ms");
    }
    if (pidfd >= 0) {
      pollfd watch{pidfd, POLLIN, 0};
      // In slices, so that a request to give up is seen soon.
      (void)poll(&watch, 1, static_cast<int>(std::min<long long>(left.count(), 50)));
    } else {
      std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(2)));
    }
  }
  if (pidfd >= 0) close(pidfd);
  return wait_process(pid);
}

bool reap_if_exited(pid_t pid) {
  int status = 0;
  pid_t got = 0;
  do {
    got = waitpid(pid, &status, WNOHANG);
  } while (got < 0 && errno == EINTR);
  return got == pid || (got < 0 && errno == ECHILD);
}

void end_process(pid_t pid) {
  // Not yet reaped, so the pid and its group id are still this child's.
  if (getpgid(pid) == pid) kill(-pid, SIGKILL);
  kill(pid, SIGKILL);
  (void)wait_process(pid);
}

void release_process(pid_t pid) {
  // GLib's child watch reaps exactly this pid when it exits (waitpid on that pid only, so the
  // processes that the shell waits for itself are untouched) and runs on the default context.
  g_child_watch_add(pid, [](GPid child, gint, gpointer) { g_spawn_close_pid(child); }, nullptr);
}

}  // namespace orlix
