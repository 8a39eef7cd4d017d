// orlix_update_install: the launch half of the installer hand-off. The command line comes
// from installer_launch.h in the conventions of the system built for; on POSIX systems a
// download marked executable gets mode 0700, and without a system that runs the file the
// start fails with the system error text.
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
#include "child_process.h"
#include "update.h"

namespace orlix {
namespace {

constexpr auto kExitDelay = std::chrono::milliseconds(900);

#ifdef _WIN32
constexpr LaunchSystem kLaunchSystem = LaunchSystem::windows;
// The command line is UTF-8 and the process starter makes UTF-16 of it again.
std::string launch_text(const std::filesystem::path& path) { return path_text(path); }
#else
constexpr LaunchSystem kLaunchSystem = LaunchSystem::posix;
// The path's own bytes, whatever their encoding: the program gets the file it was given.
std::string launch_text(const std::filesystem::path& path) { return path.native(); }
#endif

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
  auto file = open_in(*directory, path.filename(), OpenFor::read);
  if (!file) return std::nullopt;
  const auto size = file->regular_size();
  if (!size) return std::nullopt;
  return Download{std::move(*file), *size};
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
      installer_launch(launch_text(path), launch_text(path.filename()), kLaunchSystem);
  if (launch.mark_executable) {
    if (auto marked = (*download)->file.mark_executable(); !marked)
      return std::unexpected(std::move(marked.error()));
  }
  download->reset();

  auto pid = start_process(launch.argv, Streams::null_device, launch.search_path);
  if (!pid) return std::unexpected(std::move(pid.error()));
  release_process(*pid);
  schedule_exit(app);
  return path_text(path);
}

}  // namespace orlix
