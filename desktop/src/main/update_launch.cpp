// orlix_update_install: the launch half of the installer hand-off, on POSIX systems. The
// command line comes from installer_launch.h; a download marked executable gets mode 0700, and
// without a system that runs the file the start fails with the system error text.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "download_directory.h"
#include "installer_launch.h"
#include "lossy_utf8.h"
#include "process.h"
#include "update.h"

namespace orlix {
namespace {

constexpr auto kExitDelay = std::chrono::milliseconds(900);

// The download as it stands on disk, opened inside the checked download directory: its size,
// or nullopt when it cannot be opened or sized (or is not a plain file).
struct Download {
  OpenFile file;
  std::uint64_t size;
};

std::expected<std::optional<Download>, std::string> open_download(
    const std::filesystem::path& path) {
  auto directory = DownloadDirectory::open(path.parent_path());
  if (!directory) return std::unexpected(std::move(directory.error()));
  auto file = open_in(*directory, path.filename(), O_RDONLY);
  if (!file) return std::nullopt;
  struct stat info {};
  if (::fstat(file->fd(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return Download{std::move(*file), static_cast<std::uint64_t>(info.st_size)};
}

// After a started installer: the shell goes away about 900 ms later, through the event loop
// when it still takes requests, otherwise by ending the process here.
void schedule_exit(const webshell::AppHandle& app) {
  auto countdown = [app] {
    std::this_thread::sleep_for(kExitDelay);
    if (!app.request_exit(0)) {
      std::fflush(nullptr);
      std::_Exit(0);
    }
  };
  try {
    std::thread(countdown).detach();
  } catch (const std::system_error&) {
    // No thread to wait on: the installer is running, so leave now rather than never.
    if (!app.request_exit(0)) {
      std::fflush(nullptr);
      std::_Exit(0);
    }
  }
}

}  // namespace

webshell::CommandResult orlix_update_install(const webshell::AppHandle& app, UpdateSlot& slot) {
  auto copied =
      slot.with_lock([](UpdateRecord& record) -> std::expected<UpdateRecord, std::string> {
        if (!record.path) return std::unexpected("no download in progress");
        return record;
      });
  if (!copied) return std::unexpected(std::move(copied.error()));
  const std::filesystem::path& path = *copied->path;

  auto download = open_download(path);
  if (!download) return std::unexpected(std::move(download.error()));
  if (!*download || (*download)->size == 0 || (*download)->size != copied->received)
    return std::unexpected("incomplete download");
  if (copied->total != 0 && copied->total != copied->received)
    return std::unexpected("size mismatch");

  const InstallerLaunch launch =
      installer_launch(path.native(), path.filename().native(), LaunchSystem::posix);
  if (launch.mark_executable && ::fchmod((*download)->file.fd(), 0700) != 0)
    return std::unexpected(system_error_text(errno));
  download->reset();

  auto pid = start_process(launch.argv, Streams::null_device, launch.search_path);
  if (!pid) return std::unexpected(std::move(pid.error()));
  release_process(*pid);
  schedule_exit(app);
  return path_text(path);
}

}  // namespace orlix
