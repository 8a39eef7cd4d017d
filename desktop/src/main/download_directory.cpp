#include "download_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "process.h"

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

DownloadDirectory::DownloadDirectory(DownloadDirectory&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)) {}

DownloadDirectory& DownloadDirectory::operator=(DownloadDirectory&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    path_ = std::move(other.path_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

DownloadDirectory::~DownloadDirectory() {
  if (fd_ >= 0) ::close(fd_);
}

OpenFile::~OpenFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::expected<OpenFile, std::string> open_in(const DownloadDirectory& directory,
                                             const std::string& name, int flags) {
  int fd;
  do {
    fd = ::openat(directory.fd(), name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::unexpected(system_error_text(errno));
  return OpenFile(fd);
}

}  // namespace orlix
