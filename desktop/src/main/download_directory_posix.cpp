// The download directory on POSIX systems: openat() below a directory opened with O_NOFOLLOW
// and O_DIRECTORY, and the owner and mode bits of what was opened.
#include "download_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "child_process.h"

namespace orlix {
namespace {

constexpr const char* kDirectoryName = "orlix-update";

}  // namespace

std::expected<DownloadDirectory, std::string> DownloadDirectory::create() {
  std::error_code ec;
  auto temp = std::filesystem::temp_directory_path(ec);
  if (!ec) temp = std::filesystem::absolute(temp, ec);
  if (ec) return std::unexpected(system_error_text(ec.value()));
  const auto path = temp / kDirectoryName;
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
    return std::unexpected(system_error_text(errno));
  return open(path);
}

std::expected<DownloadDirectory, std::string> DownloadDirectory::open(
    const std::filesystem::path& path) {
  // O_NOFOLLOW refuses a symbolic link as the last component and O_DIRECTORY anything that is
  // not a directory; the checks then run on what was opened, so nothing can be swapped in
  // between the check and the use.
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ELOOP || errno == ENOTDIR) return std::unexpected(kUnsafeDownloadDirectory);
    return std::unexpected(system_error_text(errno));
  }
  DownloadDirectory directory(path, fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::unexpected(system_error_text(errno));
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH)))
    return std::unexpected(kUnsafeDownloadDirectory);
  return directory;
}

void close_native(NativeFile file) {
  if (file >= 0) ::close(file);
}

std::expected<void, std::string> OpenFile::write_all(const unsigned char* data,
                                                     std::size_t size) const {
  while (size > 0) {
    const ssize_t written = ::write(handle_, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(system_error_text(errno));
    }
    if (written == 0) return std::unexpected(system_error_text(EIO));
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return {};
}

std::optional<std::uint64_t> OpenFile::regular_size() const {
  struct stat info {};
  if (::fstat(handle_, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

std::expected<void, std::string> OpenFile::mark_executable() const {
  if (::fchmod(handle_, 0700) != 0) return std::unexpected(system_error_text(errno));
  return {};
}

std::expected<OpenFile, std::string> open_in(const DownloadDirectory& directory,
                                             const std::filesystem::path& name, OpenFor purpose) {
  int flags = O_RDONLY;
  switch (purpose) {
    case OpenFor::create_empty:
      flags = O_WRONLY | O_CREAT | O_TRUNC;
      break;
    case OpenFor::append:
      flags = O_WRONLY | O_APPEND;
      break;
    case OpenFor::read:
      flags = O_RDONLY;
      break;
  }
  int fd;
  do {
    fd = ::openat(directory.native(), name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::unexpected(system_error_text(errno));
  return OpenFile(fd);
}

}  // namespace orlix
