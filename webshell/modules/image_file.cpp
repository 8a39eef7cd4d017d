// Reading an encoded image file whole, within the size limit.
#include "modules/image_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "modules/image.h"

namespace webshell::modules {
namespace {

#ifdef _WIN32
// Binary mode: the C runtime's text mode would turn the CR LF of a PNG header into LF. The
// path is UTF-8, which the narrow _open would read in the ANSI code page.
int open_for_reading(const std::string& path) {
  const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(),
                                       static_cast<int>(path.size()), nullptr, 0);
  if (size <= 0 && !path.empty()) {
    errno = ENOENT;
    return -1;
  }
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()),
                      wide.data(), size);
  return ::_wopen(wide.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}
using FileInfo = struct ::_stat64;
int file_info(int fd, FileInfo* info) { return ::_fstat64(fd, info); }
#else
// O_NONBLOCK: a FIFO under that name must not hang the UI thread on open.
int open_for_reading(const std::string& path) {
  return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
}
using FileInfo = struct ::stat;
int file_info(int fd, FileInfo* info) { return ::fstat(fd, info); }
#endif

}  // namespace

// The whole of a regular file of at most kMaxEncodedImageBytes.
std::expected<std::vector<std::uint8_t>, std::string> read_image_file(const std::string& path) {
  const int fd = open_for_reading(path);
  if (fd < 0) return std::unexpected("cannot open " + path + ": " + std::strerror(errno));
  FileInfo info{};
  std::expected<std::vector<std::uint8_t>, std::string> result;
  if (file_info(fd, &info) != 0) {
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
#ifdef _WIN32
      const int n =
          ::_read(fd, bytes.data() + done,
                  static_cast<unsigned>(std::min<std::size_t>(bytes.size() - done, 1u << 30)));
#else
      const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
#endif
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    if (done != bytes.size())
      result = std::unexpected("cannot read " + path + ": it changed while being read");
    else
      result = std::move(bytes);
  }
#ifdef _WIN32
  ::_close(fd);
#else
  ::close(fd);
#endif
  return result;
}

}  // namespace webshell::modules
