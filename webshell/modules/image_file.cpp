// Reading an encoded image file whole, within the size limit.
#include "modules/image_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "modules/image.h"

namespace webshell::modules {

// The whole of a regular file of at most kMaxEncodedImageBytes.
std::expected<std::vector<std::uint8_t>, std::string> read_image_file(const std::string& path) {
  // O_NONBLOCK: a FIFO under that name must not hang the UI thread on open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::unexpected("cannot open " + path + ": " + std::strerror(errno));
  struct ::stat info {};
  std::expected<std::vector<std::uint8_t>, std::string> result;
  if (::fstat(fd, &info) != 0) {
    result = std::unexpected("cannot read " + path + ": " + std::strerror(errno));
  } else if (!S_ISREG(info.st_mode)) {
    result = std::unexpected(path + " is not a regular file");
  } else if (static_cast<std::uint64_t>(info.st_size) > kMaxEncodedImageBytes) {
    result = std::unexpected(path + " is larger than " +
                             std::to_string(kMaxEncodedImageBytes >> 20) + " MiB");
  } else {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    if (done != bytes.size())
      result = std::unexpected("cannot read " + path + ": it changed while being read");
    else
      result = std::move(bytes);
  }
  ::close(fd);
  return result;
}

}  // namespace webshell::modules
