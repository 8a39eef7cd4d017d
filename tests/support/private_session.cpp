/*
 * Gives the process a throwaway X display and profile directory, and offers a one-call Brotli
 * compressor. The display's pid and the directory's path sit in file-level variables, because the
 * exit handler that takes both down receives no arguments. It acts only on a positive pid and a
 * non-empty path, so a setup that stopped halfway is still cleared correctly.
 */
#include "private_session.h"

#include <brotli/encode.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace test_support {

namespace {

pid_t xvfb_pid = 0;
std::string temp_home;

void clean_up() {
  if (xvfb_pid > 0) {
    kill(xvfb_pid, SIGTERM);
    waitpid(xvfb_pid, nullptr, 0);
  }
  if (!temp_home.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(temp_home, ignored);
  }
}

bool start_display() {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return false;
  xvfb_pid = fork();
  if (xvfb_pid == 0) {
    close(pipe_fds[0]);
    if (const int null = open("/dev/null", O_WRONLY); null >= 0) dup2(null, STDERR_FILENO);
    const std::string fd = std::to_string(pipe_fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24",
           "-nolisten", "tcp", static_cast<char*>(nullptr));
    // Reached only if exec fails; _exit skips the exit handlers inherited from the parent.
    _exit(127);
  }
  // While the parent held this write end open, the read below would block for good if Xvfb died
  // without writing a number. With it closed, that case, like a failed fork, gives an empty number
  // and false.
  close(pipe_fds[1]);
  std::string number;
  char c;
  while (read(pipe_fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(pipe_fds[0]);
  if (number.empty()) return false;
  setenv("DISPLAY", (":" + number).c_str(), 1);
  return true;
}

}  // namespace

bool start_private_session(std::string_view name, bool reuse_display) {
  // Registered before anything is started, so Xvfb is ended even if mkdtemp fails later.
  std::atexit(clean_up);
  const char* display = std::getenv("DISPLAY");
  if (!(reuse_display && display && *display) && !start_display()) return false;
  std::string pattern = "/tmp/" + std::string(name) + "-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) return false;
  temp_home = buffer.data();
  setenv("XDG_DATA_HOME", (temp_home + "/data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (temp_home + "/cache").c_str(), 1);
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  return true;
}

std::string brotli_compress(std::string_view text) {
  std::string out(BrotliEncoderMaxCompressedSize(text.size()), '\0');
  std::size_t size = out.size();
  BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT,
                        text.size(), reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                        reinterpret_cast<std::uint8_t*>(out.data()));
  out.resize(size);
  return out;
}

}  // namespace test_support
