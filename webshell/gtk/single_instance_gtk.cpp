// An flock(2) on a file in the profile directory; the kernel drops it when the process ends,
// also by a crash, so a stale lock never blocks a later start.
#include "gtk/single_instance_gtk.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace webshell::gtk {

std::expected<int, std::string> lock_profile(const std::string& profile_dir) {
  const std::string path = profile_dir + "/instance.lock";
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected("cannot open " + path + ": " + std::strerror(errno));
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) return fd;
  const int error = errno;
  ::close(fd);
  if (error == EWOULDBLOCK) return -1;
  return std::unexpected("cannot lock " + path + ": " + std::strerror(error));
}

}  // namespace webshell::gtk
