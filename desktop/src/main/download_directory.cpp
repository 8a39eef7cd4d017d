// The parts of download_directory.h that are the same on every system: owning the handles.
#include "download_directory.h"

namespace orlix {

DownloadDirectory::DownloadDirectory(DownloadDirectory&& other) noexcept
    : path_(std::move(other.path_)), handle_(std::exchange(other.handle_, kNoFile)) {}

DownloadDirectory& DownloadDirectory::operator=(DownloadDirectory&& other) noexcept {
  if (this != &other) {
    close_native(handle_);
    path_ = std::move(other.path_);
    handle_ = std::exchange(other.handle_, kNoFile);
  }
  return *this;
}

DownloadDirectory::~DownloadDirectory() { close_native(handle_); }

OpenFile::~OpenFile() { close_native(handle_); }

}  // namespace orlix
