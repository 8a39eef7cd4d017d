// The directory that installer downloads are written to: "orlix-update" in the user's
// temporary directory. It is opened in a form that no other user can redirect: a real
// directory (not a symbolic link or other reparse point) owned by this user and writable by
// nobody else, and every file in it is reached through the open directory with links
// refused. One interface, two forms: download_directory_posix.cpp (openat with O_NOFOLLOW,
// mode bits) and download_directory_win.cpp (CreateFileW with FILE_FLAG_OPEN_REPARSE_POINT
// and no delete sharing, the directory's owner and access list). Any thread; one object is
// used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace orlix {

inline constexpr const char* kUnsafeDownloadDirectory = "unsafe download directory";

#ifdef _WIN32
using NativeFile = void*;  // a HANDLE
inline const NativeFile kNoFile = reinterpret_cast<NativeFile>(static_cast<std::intptr_t>(-1));
#else
using NativeFile = int;  // a file descriptor
inline constexpr NativeFile kNoFile = -1;
#endif

// Closes `file` unless it is kNoFile.
void close_native(NativeFile file);

class DownloadDirectory {
 public:
  // <temp>/orlix-update, created private to the user when missing (mode 0700; on Windows an
  // access list that names the user only, under GetTempPath2W's folder). Fails with "unsafe
  // download directory" when the existing entry is not a directory of the kind above, and
  // with the system error text when it cannot be created or opened.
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
  // The open directory; owned by this object. While it is open on Windows the directory
  // cannot be renamed or removed (no delete sharing).
  NativeFile native() const { return handle_; }

 private:
  DownloadDirectory(std::filesystem::path path, NativeFile handle)
      : path_(std::move(path)), handle_(handle) {}

  std::filesystem::path path_;
  NativeFile handle_ = kNoFile;
};

// What a file in the download directory is opened for.
enum class OpenFor {
  create_empty,  // created (private to the user) or emptied
  append,        // an existing file, written at its end
  read,          // an existing file
};

// An open file, closed when the object goes away.
class OpenFile {
 public:
  explicit OpenFile(NativeFile handle) : handle_(handle) {}
  OpenFile(OpenFile&& other) noexcept : handle_(std::exchange(other.handle_, kNoFile)) {}
  OpenFile& operator=(OpenFile&&) = delete;
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile();

  // Writes all of `data`, going on after short writes and interruptions; the system error
  // text of the first failure.
  std::expected<void, std::string> write_all(const unsigned char* data, std::size_t size) const;
  // The size of the file when it is a plain file, otherwise nullopt.
  std::optional<std::uint64_t> regular_size() const;
  // Makes the file executable for the user only (mode 0700). Windows has no such mark: there
  // it does nothing.
  std::expected<void, std::string> mark_executable() const;

 private:
  NativeFile handle_;
};

// Opens `name` (one plain file name) inside `directory`, refusing a link under that name; the
// file or the system error text.
std::expected<OpenFile, std::string> open_in(const DownloadDirectory& directory,
                                             const std::filesystem::path& name, OpenFor purpose);

}  // namespace orlix
