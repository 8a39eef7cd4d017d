// orlix_update_begin and orlix_update_chunk: the download half of the installer hand-off.
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <memory>
#include <new>

#include "base64.h"
#include "download_directory.h"
#include "installer_name.h"
#include "lossy_utf8.h"
#include "child_process.h"
#include "update.h"
#include "update_progress.h"

namespace orlix {
namespace {

// Text decoded per write when a chunk is one run of alphabet characters: a multiple of four
// characters, so that each slice decodes on its own to its share of the bytes.
constexpr std::size_t kSliceText = std::size_t{128} << 10;

// Decodes `run` (alphabet characters only) slice by slice through `buffer`, which holds the
// bytes of one slice, and appends each to `file`; the bytes written in all.
std::expected<std::size_t, std::string> write_slices(const OpenFile& file, std::string_view run,
                                                     unsigned char* buffer) {
  std::size_t total = 0;
  for (std::size_t at = 0; at < run.size(); at += kSliceText) {
    const auto size = decode_base64(run.substr(at, kSliceText), buffer);
    if (!size) return std::unexpected("bad base64");  // never: the run holds the alphabet only
    if (auto written = file.write_all(buffer, *size); !written)
      return std::unexpected(std::move(written.error()));
    total += *size;
  }
  return total;
}

}  // namespace

webshell::CommandResult orlix_update_begin(UpdateSlot& slot, const std::string& filename,
                                           std::uint64_t total) {
  const auto cleaned = clean_installer_name(filename);
  if (!cleaned) return std::unexpected(std::string(cleaned.failure));
  const std::string& name = cleaned.name;

  auto directory = DownloadDirectory::create();
  if (!directory) return std::unexpected(std::move(directory.error()));
  // Created or emptied, and closed again at once.
  // The cleaned name is UTF-8; a path made from a narrow string would read it in the ANSI
  // code page on Windows.
  const std::filesystem::path file_name(std::u8string(name.begin(), name.end()));
  if (auto file = open_in(*directory, file_name, OpenFor::create_empty); !file)
    return std::unexpected(std::move(file.error()));

  auto path = directory->path() / file_name;
  auto replaced = slot.with_lock([&](UpdateRecord& record) {
    record.path = path;
    record.total = total;
    record.received = 0;
  });
  if (!replaced) return std::unexpected(std::move(replaced.error()));
  return path_text(path);
}

webshell::CommandResult orlix_update_chunk(const webshell::AppHandle& app, UpdateSlot& slot,
                                           std::string_view data) {
  // Checked before the record is touched. Text that is one run of alphabet characters (what a
  // page's encoder writes) is decoded slice by slice into the file below; other text (white
  // space in it, or bad) is decoded here whole, into a buffer large enough for any text.
  const std::size_t run = base64_alphabet_run(data);
  const bool one_run = run == data.size() || data[run] == '=';
  const std::string_view text = one_run ? data.substr(0, run) : data;
  const std::size_t capacity =
      base64_decoded_capacity(one_run ? std::min(text.size(), kSliceText) : text.size());
  std::unique_ptr<unsigned char[]> bytes(new (std::nothrow) unsigned char[capacity]);
  if (!bytes) return std::unexpected(system_error_text(ENOMEM));
  std::size_t decoded = 0;
  if (!one_run) {
    const auto size = decode_base64(text, bytes.get());
    if (!size) return std::unexpected("bad base64");
    decoded = *size;
  }

  struct Counts {
    std::uint64_t received;
    std::uint64_t total;
  };
  auto counts = slot.with_lock([&](UpdateRecord& record) -> std::expected<Counts, std::string> {
    if (!record.path) return std::unexpected("no download in progress");
    auto directory = DownloadDirectory::open(record.path->parent_path());
    if (!directory) return std::unexpected(std::move(directory.error()));
    auto file = open_in(*directory, record.path->filename(), OpenFor::append);
    if (!file) return std::unexpected(std::move(file.error()));
    std::expected<std::size_t, std::string> written = decoded;
    if (one_run)
      written = write_slices(*file, text, bytes.get());
    else if (auto all = file->write_all(bytes.get(), decoded); !all)
      written = std::unexpected(std::move(all.error()));
    if (!written) return std::unexpected(std::move(written.error()));
    record.received += *written;
    return Counts{record.received, record.total};
  });
  if (!counts) return std::unexpected(std::move(counts.error()));

  try {
    app.emit(kUpdateProgressEvent, progress_payload(counts->received, counts->total));
  } catch (...) {
    // The bytes are on disk and counted; a progress event that cannot be sent changes nothing.
  }
  return counts->received;
}

}  // namespace orlix
