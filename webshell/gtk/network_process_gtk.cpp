// Finding the network process among this process's children, and a pidfd source for its end.
#include "gtk/network_process_gtk.h"

#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

#include <glib-unix.h>
#include <glib.h>

namespace webshell::gtk {

namespace {

// The kernel keeps the first 15 bytes of a program's name.
constexpr std::string_view kNetworkProcessName = "WebKitNetworkPr";
// How often, and how long, to look for the network process when none is known: it starts with
// the first load, and again with the first load after one ended (or with the restore call).
// Soon after an end it is looked for often, so that few loads go out without what is restored.
constexpr guint kLookInterval = 200;      // ms
constexpr guint kLookIntervalSoon = 20;   // ms, for the first kLookAttemptsSoon attempts
constexpr int kLookAttempts = 300;
constexpr int kLookAttemptsSoon = 100;

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A live child of this process (of any of its threads) that runs the network process.
std::optional<pid_t> find_network_process() {
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return std::nullopt;
  std::optional<pid_t> found;
  while (dirent* task = readdir(tasks)) {
    if (task->d_name[0] == '.') continue;
    std::istringstream children(read_file(std::string("/proc/self/task/") + task->d_name +
                                          "/children"));
    pid_t child = 0;
    while (!found && children >> child) {
      const std::string stat = read_file("/proc/" + std::to_string(child) + "/stat");
      const auto open = stat.find('(');
      const auto close = stat.rfind(')');
      if (open == std::string::npos || close == std::string::npos || close + 2 >= stat.size())
        continue;
      const std::string_view name = std::string_view(stat).substr(open + 1, close - open - 1);
      const char state = stat[close + 2];
      if (name.starts_with(kNetworkProcessName) && state != 'Z' && state != 'X') found = child;
    }
    if (found) break;
  }
  closedir(tasks);
  return found;
}

struct Watch {
  std::function<void()> restore;
  int attempts_left = 0;
  int attempts_soon = 0;
  bool lost = false;  // one ended and its successor has not been found yet
};

void look(Watch& watch);

gboolean on_ended(gint fd, GIOCondition, gpointer data) {
  auto& watch = *static_cast<Watch*>(data);
  close(fd);
  // Told now, it reaches the new process when the engine has already seen the old one end;
  // when not, it is lost with the old connection and is told again once the new one is found.
  watch.restore();
  watch.lost = true;
  watch.attempts_left = kLookAttempts;
  watch.attempts_soon = kLookAttemptsSoon;
  look(watch);
  return G_SOURCE_REMOVE;
}

gboolean on_look(gpointer data) {
  auto& watch = *static_cast<Watch*>(data);
  look(watch);
  return G_SOURCE_REMOVE;
}

void look(Watch& watch) {
  if (const auto pid = find_network_process()) {
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, *pid, 0));
    if (fd >= 0) {
      if (watch.lost) watch.restore();
      watch.lost = false;
      g_unix_fd_add(fd, G_IO_IN, on_ended, &watch);
      return;
    }
  }
  if (watch.attempts_left-- <= 0) return;
  const bool soon = watch.attempts_soon-- > 0;
  g_timeout_add(soon ? kLookIntervalSoon : kLookInterval, on_look, &watch);
}

}  // namespace

void watch_network_process(std::function<void()> restore) {
  // Lives as long as the process: the sources above refer to it.
  static Watch watch;
  watch.restore = std::move(restore);
  watch.attempts_left = kLookAttempts;
  watch.attempts_soon = 0;
  look(watch);
}

}  // namespace webshell::gtk
