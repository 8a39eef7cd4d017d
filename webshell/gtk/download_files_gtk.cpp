// Download folder, names and staging.
#include "gtk/download_files_gtk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace webshell::gtk::downloads {

namespace {

using Error = std::unexpected<std::string>;

// Symbolic links followed while opening the folder, as the system allows (ELOOP).
constexpr int kMaxLinks = 40;
// Numbered names tried before a download gives up.
constexpr unsigned kMaxNumber = 9999;
// An extension longer than this is taken as part of the name.
constexpr std::size_t kMaxExtensionBytes = 20;

// Takes dots and spaces off both ends, so a result is never ".", ".." or a hidden name: "..a. "
// gives "a". May return an empty view; the view points into the caller's text.
std::string_view trim_edges(std::string_view text) {
  while (!text.empty() && (text.front() == '.' || text.front() == ' ')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.remove_suffix(1);
  return text;
}

// Characters that would make a name read as something else or hide part of it: controls,
// the bidirectional embeddings, overrides and isolates, zero-width characters, line and
// paragraph separators, the byte order mark.
bool invisible(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x2069) || c == 0xFEFF;
}

// Expects a value that decode accepted, so surrogates and values past 0x10FFFF are not checked
// here. For example 0x20AC takes the three-byte branch and gives E2 82 AC.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes one UTF-8 sequence at `at`; nullopt (and one byte consumed) when it is invalid.
std::optional<char32_t> decode(std::string_view text, std::size_t& at) {
  // `at` must be inside the text. The cast keeps bytes from 0x80 up from turning negative where
  // char is signed.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  char32_t c = 0;
  if (lead < 0x80) {
    ++at;
    return lead;
  }
  // The leads 0xC0 and 0xC1 could only begin overlong forms, and those above 0xF4 only values past
  // 0x10FFFF, so they fall through to the invalid branch with stray continuation bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    c = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    c = lead & 0x07;
  } else {
    ++at;
    return std::nullopt;
  }
  if (at + length > text.size()) {
    ++at;
    return std::nullopt;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) {
      ++at;
      return std::nullopt;
    }
    c = (c << 6) | (byte(at + i) & 0x3F);
  }
  // Indexed by sequence length: the least value that needs that many bytes. E0 80 AF decodes to
  // 0x2F, below 0x800, and is refused, so an overlong slash cannot slip past the separator search
  // in clean_name. One byte is consumed, and the other two then fail as leads.
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kLeast[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++at;
    return std::nullopt;
  }
  at += length;
  return c;
}

// Where the extension starts ("." included), or the size when there is none.
std::size_t extension_at(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  // A leading dot starts no extension, and the limit counts the dot itself. Only the last dot
  // matters: "a.tar.gz" splits before ".gz".
  if (dot == std::string_view::npos || dot == 0 || name.size() - dot > kMaxExtensionBytes)
    return name.size();
  return dot;
}

// `text` cut to at most `bytes` bytes, not inside a UTF-8 sequence.
std::string_view cut_utf8(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  // text[end] is the first byte dropped; while it is a continuation byte the cut lies inside a
  // sequence and moves back. A three-byte "aé" cut to 2 ends up as "a".
  std::size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

std::string describe(const std::string& path, const char* what) {
  return "The download folder " + path + " " + what + ".";
}

std::string system_error(const std::string& path, const char* doing, int error) {
  return "The download folder " + path + " " + doing + ": " + std::strerror(error) + ".";
}

std::vector<std::string> components(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  // Empty parts are skipped, so "/a//b/" gives "a" and "b". "." and ".." are kept for open_folder
  // to handle.
  while (at <= path.size()) {
    const std::size_t slash = std::min(path.find('/', at), path.size());
    if (slash > at) parts.emplace_back(path.substr(at, slash - at));
    at = slash + 1;
  }
  return parts;
}

std::string random_suffix() {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  std::string suffix;
  // The size less one leaves out the terminating zero, so the index stays within the 36
  // characters.
  for (int i = 0; i < 10; ++i) suffix += kLetters[random() % (sizeof kLetters - 1)];
  return suffix;
}

}  // namespace

std::string choose_folder(std::string_view xdg_folder, std::string_view home) {
  const auto bare = [](std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return path;
  };
  // xdg-user-dirs marks a folder as disabled by pointing it at the home directory, so that case
  // falls back to Downloads below home. Trailing slashes do not count in the comparison:
  // "/home/u/" equals "/home/u".
  if (!xdg_folder.empty() && bare(xdg_folder) != bare(home)) return std::string(xdg_folder);
  std::string folder(bare(home));
  if (folder != "/") folder += '/';
  return folder + "Downloads";
}

Folder::Folder(Folder&& other) noexcept : path_(std::move(other.path_)), fd_(other.fd_) {
  // -1 marks an empty Folder; without it both destructors would close the same descriptor.
  other.fd_ = -1;
}

Folder& Folder::operator=(Folder&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    path_ = std::move(other.path_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

Folder::~Folder() {
  if (fd_ >= 0) close(fd_);
}

// Walks the path one component at a time, with `fd` holding the directory reached so far and links
// expanded by hand. Each lookup is relative to that descriptor, so a rename higher up cannot
// divert a step already taken.
std::expected<Folder, std::string> open_folder(const std::string& path) {
  if (path.empty() || path.front() != '/') return Error(describe(path, "is not an absolute path"));
  int fd = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Error(system_error(path, "cannot be opened", errno));
  std::vector<std::string> pending = components(path);
  // Reversed so that the next component is at the back, where it is cheap to take and where a
  // link's target can be pushed on top.
  std::reverse(pending.begin(), pending.end());
  std::vector<std::string> resolved;  // the physical path walked so far
  int links = 0;
  // Callers build the message before this runs, so closing the descriptor cannot change the errno
  // they report.
  const auto fail = [&](std::string text) {
    close(fd);
    return Error(std::move(text));
  };
  while (!pending.empty()) {
    const std::string part = std::move(pending.back());
    pending.pop_back();
    if (part == ".") continue;
    if (part == "..") {
      // Links are already expanded, so this is the physical parent and matches dropping the last
      // part of `resolved`. At the root, ".." stays at the root and `resolved` is already empty.
      const int parent = openat(fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (parent < 0) return fail(system_error(path, "cannot be opened", errno));
      close(fd);
      fd = parent;
      if (!resolved.empty()) resolved.pop_back();
      continue;
    }
    struct stat st {};
    if (fstatat(fd, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT || !pending.empty())
        return fail(system_error(path, "cannot be opened", errno));
      // Only the folder itself is made; a missing parent means a setting gone wrong.
      if (mkdirat(fd, part.c_str(), 0700) != 0 && errno != EEXIST)
        return fail(system_error(path, "cannot be created", errno));
      // Looked up again rather than assumed, because on EEXIST someone else made the entry
      // meanwhile and it may be a link or a file; the checks below then apply to it.
      if (fstatat(fd, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return fail(system_error(path, "cannot be opened", errno));
    }
    if (S_ISLNK(st.st_mode)) {
      // Only links owned by this user or by root are followed.
      if (st.st_uid != getuid() && st.st_uid != 0)
        return fail(describe(path, "is reached through a link that belongs to another user"));
      // Counted over the whole walk, so links that point at each other end here instead of looping
      // forever.
      if (++links > kMaxLinks) return fail(describe(path, "is reached through too many links"));
      std::string target(PATH_MAX, '\0');
      const ssize_t length = readlinkat(fd, part.c_str(), target.data(), target.size());
      // readlinkat cuts a long target without an error, so a completely filled buffer is treated
      // as unreadable. A length of zero is refused too, which makes target.front() below valid.
      if (length <= 0 || static_cast<std::size_t>(length) >= target.size())
        return fail(describe(path, "is reached through a link that cannot be read"));
      target.resize(static_cast<std::size_t>(length));
      std::vector<std::string> more = components(target);
      // The target's parts go on top of what is left, again in reverse. With "x" pending and a
      // link to "../d", pending becomes x, d, "..", so ".." is taken first, from the directory
      // that holds the link.
      pending.insert(pending.end(), more.rbegin(), more.rend());
      if (target.front() == '/') {
        const int root = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (root < 0) return fail(system_error(path, "cannot be opened", errno));
        close(fd);
        fd = root;
        resolved.clear();
      }
      continue;
    }
    if (!S_ISDIR(st.st_mode)) return fail(describe(path, "is not a folder"));
    // O_NOFOLLOW makes the open fail if the directory was swapped for a link after the fstatat
    // above.
    const int next = openat(fd, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) return fail(system_error(path, "cannot be opened", errno));
    close(fd);
    fd = next;
    resolved.push_back(part);
  }
  // An O_PATH descriptor cannot be read as a directory, so the same directory is opened once more
  // through "." for normal use.
  const int folder = openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  close(fd);
  if (folder < 0) return Error(system_error(path, "cannot be opened", errno));
  struct stat st {};
  // Owner and mode are read from the descriptor that the Folder will keep, so what is checked is
  // what is used.
  if (fstat(folder, &st) != 0 || st.st_uid != getuid()) {
    close(folder);
    return Error(describe(path, "belongs to another user"));
  }
  if ((st.st_mode & S_IWOTH) != 0) {
    close(folder);
    return Error(describe(path, "may be written by every user"));
  }
  // Holds no links, "." or "..", and stays empty when the walk ended at the root.
  std::string physical;
  for (const auto& part : resolved) physical += "/" + part;
  return Folder(physical.empty() ? "/" : physical, folder);
}

std::string clean_name(std::string_view suggested) {
  // The last component only, whichever separator the sender meant.
  while (!suggested.empty() && (suggested.back() == '/' || suggested.back() == '\\'))
    suggested.remove_suffix(1);
  // The backslash counts as a separator too, so "C:\docs\a.txt" gives "a.txt".
  const std::size_t separator = suggested.find_last_of("/\\");
  if (separator != std::string_view::npos) suggested.remove_prefix(separator + 1);

  std::string text;
  for (std::size_t at = 0; at < suggested.size();) {
    // Each invalid byte becomes one underscore, while invisible characters vanish without a trace.
    const std::optional<char32_t> c = decode(suggested, at);
    if (!c) {
      text += '_';
      continue;
    }
    if (!invisible(*c)) append_utf8(text, *c);
  }
  // Trimmed only after the invisible characters are gone, since one of them may stand before a
  // dot: a zero-width space followed by ".profile" must end as "profile".
  std::string_view name = trim_edges(text);
  if (name.empty()) return "download";
  if (name.size() <= kMaxNameBytes) return std::string(name);

  const std::size_t dot = extension_at(name);
  const std::string_view extension = name.substr(dot);
  // The extension is kept whole and the stem gives up the bytes. It is trimmed again because the
  // cut may leave a space or dot at its end.
  std::string_view stem =
      trim_edges(cut_utf8(name.substr(0, dot), kMaxNameBytes - extension.size()));
  if (stem.empty()) stem = "download";
  return std::string(stem) + std::string(extension);
}

// The number goes before the last extension: "a.pdf" with 2 gives "a (2).pdf", and "a.tar.gz" with
// 1 gives "a.tar (1).gz". Zero leaves the name unchanged.
std::string numbered_name(std::string_view name, unsigned n) {
  if (n == 0) return std::string(name);
  const std::size_t dot = extension_at(name);
  return std::string(name.substr(0, dot)) + " (" + std::to_string(n) + ")" +
         std::string(name.substr(dot));
}

std::string first_free_name(const Folder& folder, std::string_view name) {
  for (unsigned n = 0; n <= kMaxNumber; ++n) {
    std::string candidate = numbered_name(name, n);
    struct stat st {};
    // Only ENOENT means free; other errors count as taken, and so does a dangling link, because
    // links are not followed. The answer holds just for this moment, so finish() does its own
    // search with renames that never replace.
    if (fstatat(folder.fd(), candidate.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
      return candidate;
  }
  // Empty when the plain name and all the numbered ones are taken.
  return {};
}

// Takes over both descriptors; the destructor closes them.
Staging::Staging(std::string folder_path, int folder_fd, std::string dir_name, int dir_fd,
                 std::string name)
    : folder_path_(std::move(folder_path)),
      folder_fd_(folder_fd),
      dir_name_(std::move(dir_name)),
      dir_fd_(dir_fd),
      name_(std::move(name)) {}

Staging::Staging(Staging&& other) noexcept
    : folder_path_(std::move(other.folder_path_)),
      folder_fd_(other.folder_fd_),
      dir_name_(std::move(other.dir_name_)),
      dir_fd_(other.dir_fd_),
      name_(std::move(other.name_)) {
  // With both at -1, the moved-from object's discard() returns at once and its destructor closes
  // nothing, so the staging directory stays with the new owner.
  other.folder_fd_ = -1;
  other.dir_fd_ = -1;
}

Staging::~Staging() {
  // Must come before the close, because discard() removes the staging directory through
  // folder_fd_.
  discard();
  if (folder_fd_ >= 0) close(folder_fd_);
}

std::expected<Staging, std::string> Staging::create(const Folder& folder, std::string name) {
  // A duplicate of its own lets the Staging outlive the Folder it was made from.
  const int folder_fd = fcntl(folder.fd(), F_DUPFD_CLOEXEC, 0);
  if (folder_fd < 0) return Error(system_error(folder.path(), "cannot be used", errno));
  for (int attempt = 0; attempt < 16; ++attempt) {
    // Staged inside the download folder itself, so that finish() normally only renames within one
    // file system and copies nothing.
    const std::string dir_name = ".download-" + random_suffix();
    // mkdirat fails on any existing entry, links included, so success means a new directory, open
    // to this user alone.
    if (mkdirat(folder_fd, dir_name.c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;
      // Saved first, as close may overwrite errno.
      const int error = errno;
      close(folder_fd);
      return Error(system_error(folder.path(), "cannot be written to", error));
    }
    const int dir_fd =
        openat(folder_fd, dir_name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir_fd < 0) {
      const int error = errno;
      unlinkat(folder_fd, dir_name.c_str(), AT_REMOVEDIR);
      close(folder_fd);
      return Error(system_error(folder.path(), "cannot be written to", error));
    }
    return Staging(folder.path(), folder_fd, dir_name, dir_fd, std::move(name));
  }
  close(folder_fd);
  return Error(describe(folder.path(), "has no room for another download"));
}

std::string Staging::engine_path() const {
  // The root is special only to avoid a double slash: "/" gives "/.download-…/name".
  return (folder_path_ == "/" ? "" : folder_path_) + "/" + dir_name_ + "/" + name_;
}

std::expected<std::string, std::string> Staging::finish() {
  // discard() sets dir_fd_ to -1, and every path through finish() ends in it, so a second call
  // lands here.
  if (dir_fd_ < 0) return Error(std::string("The download was already put away."));
  const int file = openat(dir_fd_, name_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  struct stat st {};
  // The name must lead to a regular file; a link fails the open through O_NOFOLLOW, and a
  // directory or device fails the mode test.
  if (file < 0 || fstat(file, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (file >= 0) close(file);
    discard();
    return Error(std::string("The downloaded file is missing."));
  }
  // Nothing downloaded runs without the user's say.
  fchmod(file, st.st_mode & 0666);
  close(file);
  for (unsigned n = 0; n <= kMaxNumber; ++n) {
    const std::string candidate = numbered_name(name_, n);
    // Check and rename are one atomic step, so a file that appears under the candidate name is
    // never overwritten; the loop moves on to the next number.
    if (renameat2(dir_fd_, name_.c_str(), folder_fd_, candidate.c_str(), RENAME_NOREPLACE) == 0) {
      discard();
      return candidate;
    }
    if (errno == EEXIST) continue;
    if (errno != EINVAL && errno != ENOSYS) break;
    // A file system without the no-replace rename: a hard link fails on an existing name too.
    if (linkat(dir_fd_, name_.c_str(), folder_fd_, candidate.c_str(), 0) == 0) {
      // After a hard link the staged name still exists beside the new one; discard() removes it,
      // and the file keeps only its final name.
      discard();
      return candidate;
    }
    if (errno != EEXIST) break;
  }
  // Kept before discard(), whose own system calls may change errno.
  const int error = errno;
  discard();
  return Error(system_error(folder_path_, "did not take the file", error));
}

void Staging::discard() noexcept {
  if (dir_fd_ < 0) return;
  // Everything in the private directory was written for this download.
  const int listing = fcntl(dir_fd_, F_DUPFD_CLOEXEC, 0);
  if (DIR* dir = listing >= 0 ? fdopendir(listing) : nullptr) {
    // Names are collected before anything is removed, because what readdir returns while entries
    // disappear is not specified.
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
      const std::string_view entry_name = entry->d_name;
      if (entry_name != "." && entry_name != "..") names.emplace_back(entry_name);
    }
    closedir(dir);
    for (const auto& entry_name : names) unlinkat(dir_fd_, entry_name.c_str(), 0);
  } else if (listing >= 0) {
    // When fdopendir fails it has not taken over the duplicate, which is then closed here.
    close(listing);
  }
  close(dir_fd_);
  dir_fd_ = -1;
  // Works only on an empty directory, hence last; a failure is ignored.
  unlinkat(folder_fd_, dir_name_.c_str(), AT_REMOVEDIR);
}

}  // namespace webshell::gtk::downloads
