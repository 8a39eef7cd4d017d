// The directory that installer downloads are written to: "orlix-update" in the user's
// temporary directory. It is opened in a form that no other user can redirect: a real
// directory (not a symbolic link) owned by this user and writable by nobody else, and every
// file in it is reached through the open directory with symbolic links refused. Any thread;
// one object is used by one thread at a time.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <utility>

namespace orlix {

inline constexpr const char* kUnsafeDownloadDirectory = "unsafe download directory";

class DownloadDirectory {
 public:
  // <temp>/orlix-update, created with mode 0700 when missing. Fails with "unsafe download
  // directory" when the existing entry is not a directory of the kind above, and with the
  // system error text when it cannot be created or opened.
  static std::expected<DownloadDirectory, std::string> create();
  // An existing download directory `path`, with the same checks; never creates it.
  static std::expected<DownloadDirectory, std::string> open(const std::filesystem::path& path);

  DownloadDirectory(DownloadDirectory&& other) noexcept;
  DownloadDirectory& operator=(DownloadDirectory&& other) noexcept;
  DownloadDirectory(const DownloadDirectory&) = delete;
  DownloadDirectory& operator=(const DownloadDirectory&) = delete;
  ~DownloadDirectory();

  // Absolute path of the directory.
  const std::filesystem::path& path() const { return path_; }
  // The open directory, for openat() and friends; owned by this object.
  int fd() const { return fd_; }

 private:
  DownloadDirectory(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) {}

  std::filesystem::path path_;
  int fd_ = -1;
};

// An open file, closed when the object goes away.
class OpenFile {
 public:
  explicit OpenFile(int fd) : fd_(fd) {}
  OpenFile(OpenFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  OpenFile& operator=(OpenFile&&) = delete;
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile();
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Opens `name` inside `directory` with `flags` | O_NOFOLLOW | O_CLOEXEC (new files get mode
// 0600); the file or the system error text.
std::expected<OpenFile, std::string> open_in(const DownloadDirectory& directory,
                                             const std::string& name, int flags);

}  // namespace orlix
