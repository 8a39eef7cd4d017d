// The file side of downloads, free of GTK so that it can be tested on its own: which folder
// downloads go to, what a page's suggested name becomes, and how a download's bytes reach
// their final name without ever replacing, truncating or deleting a file that the download did
// not create itself. Plain POSIX calls on directory descriptors; any one thread per object.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace webshell::gtk::downloads {

// The folder to use: `xdg_folder` (the user's configured download directory, empty when
// unset), or "<home>/Downloads" when that is unset or is the home directory itself.
std::string choose_folder(std::string_view xdg_folder, std::string_view home);

// An open download folder. Owns its descriptor.
class Folder {
 public:
  Folder() = default;
  Folder(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  Folder(Folder&& other) noexcept;
  Folder& operator=(Folder&& other) noexcept;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder();

  const std::string& path() const { return path_; }
  int fd() const { return fd_; }

 private:
  std::string path_;
  int fd_ = -1;
};

// Opens `path` as the download folder: every symbolic link on the way must belong to the
// user or to root, and the folder itself must be a directory that belongs to the user and
// that no one else may write to. A missing last component is created 0700. The error is a
// sentence for the user.
std::expected<Folder, std::string> open_folder(const std::string& path);

// The name a page suggested, made safe to show and to create: its last path component only,
// invalid UTF-8 and control, bidirectional-override and similar invisible characters replaced
// or dropped, no leading or trailing dots or spaces, at most kMaxNameBytes bytes with the
// extension kept. Never empty, never "." or "..".
inline constexpr std::size_t kMaxNameBytes = 200;
std::string clean_name(std::string_view suggested);

// The n-th candidate for a clean name: 0 is the name itself, n > 0 "stem (n).ext".
std::string numbered_name(std::string_view name, unsigned n);

// The first numbered candidate for `name` that names nothing in `folder` now (a link
// included): the default to offer where someone else writes the file, such as the print
// dialog. Empty when none is free.
std::string first_free_name(const Folder& folder, std::string_view name);

// One download's bytes on their way to the folder. They are written into a private directory
// that this object creates inside the folder (so the engine is never handed a path that
// exists, and everything in there belongs to this download); finish() moves the file to the
// first free numbered name without replacing anything, discard() removes what this download
// wrote and nothing else.
class Staging {
 public:
  // Creates the private directory in `folder`; `name` is a clean name.
  static std::expected<Staging, std::string> create(const Folder& folder, std::string name);
  Staging(Staging&& other) noexcept;
  Staging& operator=(Staging&&) = delete;
  Staging(const Staging&) = delete;
  Staging& operator=(const Staging&) = delete;
  ~Staging();  // discards unless finished

  // Where the engine writes the bytes (does not exist yet).
  std::string engine_path() const;
  const std::string& name() const { return name_; }
  const std::string& folder_path() const { return folder_path_; }

  // The final name in the folder, or an error sentence (the staged file is then discarded).
  // The file loses any execute permission.
  std::expected<std::string, std::string> finish();
  void discard() noexcept;

 private:
  Staging(std::string folder_path, int folder_fd, std::string dir_name, int dir_fd,
          std::string name);

  std::string folder_path_;
  int folder_fd_ = -1;  // a duplicate, owned
  std::string dir_name_;
  int dir_fd_ = -1;
  std::string name_;
};

}  // namespace webshell::gtk::downloads
