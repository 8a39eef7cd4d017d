// The download directory on Windows. There is no openat(): the directory is held open without
// delete sharing, so that neither it nor a folder above it can be renamed or replaced while
// it is in use, and each file is opened by its path below it with FILE_FLAG_OPEN_REPARSE_POINT
// (a link under the name is opened as itself and refused) and then checked to be the file of
// that name in that very directory (GetFinalPathNameByHandleW). The directory must be a real
// directory owned by the user whose access list lets nobody else write to it or to the files
// made in it (SYSTEM and the Administrators group aside, who can take any file anyway).
#include "download_directory.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <memory>
#include <system_error>
#include <vector>

#include "windows_text.h"

namespace orlix {
namespace {

constexpr const wchar_t* kDirectoryName = L"orlix-update";

struct LocalDeleter {
  void operator()(void* memory) const { LocalFree(memory); }
};

// The SID of the user this process runs as, in a buffer of its own.
std::expected<std::vector<unsigned char>, std::string> user_sid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
    return std::unexpected(windows_error_text(GetLastError()));
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  const bool ok = size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
  const DWORD error = GetLastError();
  CloseHandle(token);
  if (!ok) return std::unexpected(windows_error_text(error));
  const PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
  const auto* first = static_cast<const unsigned char*>(sid);
  return std::vector<unsigned char>(first, first + GetLengthSid(sid));
}

// The temporary folder: GetTempPath2W where the system has it (for SYSTEM processes it gives
// a folder of their own), otherwise GetTempPathW. Both follow TMP and TEMP.
std::expected<std::filesystem::path, std::string> temp_folder() {
  using GetTempPath2 = DWORD(WINAPI*)(DWORD, LPWSTR);
  auto get = reinterpret_cast<GetTempPath2>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetTempPath2W")));
  if (!get) get = GetTempPathW;
  wchar_t buffer[MAX_PATH + 2];
  const DWORD length = get(MAX_PATH + 2, buffer);
  if (length == 0 || length > MAX_PATH + 1)
    return std::unexpected(
        windows_error_text(length == 0 ? GetLastError() : ERROR_BUFFER_OVERFLOW));
  std::error_code ec;
  auto path = std::filesystem::absolute(std::filesystem::path(std::wstring(buffer, length)), ec);
  if (ec) return std::unexpected(windows_error_text(static_cast<unsigned long>(ec.value())));
  return path;
}

// The final path of an open file or directory, as the system resolved it.
std::wstring final_path(HANDLE handle) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), 0);
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(length + 1);
  }
}

bool same_text_ignoring_case(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Whether `child`, opened by the name `name` below the directory `parent`, is that entry of
// that directory, and not something a link led to.
bool is_entry_of(HANDLE child, HANDLE parent, const std::wstring& name) {
  const std::wstring child_path = final_path(child);
  const std::wstring parent_path = final_path(parent);
  if (child_path.empty() || parent_path.empty()) return false;
  std::wstring expected = parent_path;
  if (expected.back() != L'\\') expected.push_back(L'\\');
  expected += name;
  return same_text_ignoring_case(child_path, expected);
}

// Rights that would let someone else put or change a file in the directory, or change who
// may do so.
constexpr ACCESS_MASK kWriteRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA |
                                     FILE_DELETE_CHILD | FILE_WRITE_ATTRIBUTES | DELETE |
                                     WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

bool trusted_writer(PSID sid, PSID user) {
  if (EqualSid(sid, user)) return true;
  // SYSTEM, the Administrators group and CREATOR OWNER (which stands for the file's owner in
  // the entries that files made inside inherit).
  return IsWellKnownSid(sid, WinLocalSystemSid) ||
         IsWellKnownSid(sid, WinBuiltinAdministratorsSid) ||
         IsWellKnownSid(sid, WinCreatorOwnerSid);
}

// Owned by `user` and writable by nobody untrusted, through the entries that apply to the
// directory and those that its files inherit.
bool private_to(HANDLE directory, PSID user) {
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(directory, SE_FILE_OBJECT,
                      OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                      &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
    return false;
  std::unique_ptr<void, LocalDeleter> hold(descriptor);
  if (!owner || !EqualSid(owner, user)) return false;
  if (!dacl) return false;  // no access list: everyone may do anything
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* entry = nullptr;
    if (!GetAce(dacl, i, &entry)) return false;
    const auto* header = static_cast<const ACE_HEADER*>(entry);
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
    const PSID sid = const_cast<DWORD*>(&allowed->SidStart);
    if ((allowed->Mask & kWriteRights) != 0 && !trusted_writer(sid, user)) return false;
  }
  return true;
}

}  // namespace

void close_native(NativeFile file) {
  if (file != kNoFile) CloseHandle(file);
}

std::expected<DownloadDirectory, std::string> DownloadDirectory::create() {
  auto temp = temp_folder();
  if (!temp) return std::unexpected(std::move(temp.error()));
  const auto path = *temp / kDirectoryName;
  auto sid = user_sid();
  if (!sid) return std::unexpected(std::move(sid.error()));

  // Full control for the user alone, inherited by everything made inside, and none of the
  // temporary folder's own entries (P: protected).
  wchar_t* sid_text = nullptr;
  if (!ConvertSidToStringSidW(sid->data(), &sid_text))
    return std::unexpected(windows_error_text(GetLastError()));
  const std::wstring sddl = L"O:" + std::wstring(sid_text) + L"D:P(A;OICI;FA;;;" + sid_text + L")";
  LocalFree(sid_text);
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                            &descriptor, nullptr))
    return std::unexpected(windows_error_text(GetLastError()));
  std::unique_ptr<void, LocalDeleter> hold(descriptor);
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
  if (!CreateDirectoryW(path.c_str(), &attributes) && GetLastError() != ERROR_ALREADY_EXISTS)
    return std::unexpected(windows_error_text(GetLastError()));
  return open(path);
}

std::expected<DownloadDirectory, std::string> DownloadDirectory::open(
    const std::filesystem::path& path) {
  auto sid = user_sid();
  if (!sid) return std::unexpected(std::move(sid.error()));
  // FILE_FLAG_OPEN_REPARSE_POINT opens a symbolic link or junction as itself, which the
  // attribute check below then refuses; FILE_FLAG_BACKUP_SEMANTICS is what opens a directory.
  const HANDLE handle = CreateFileW(
      path.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | READ_CONTROL,
      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_DIRECTORY) return std::unexpected(kUnsafeDownloadDirectory);
    return std::unexpected(windows_error_text(error));
  }
  DownloadDirectory directory(path, handle);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info))
    return std::unexpected(windows_error_text(GetLastError()));
  if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return std::unexpected(kUnsafeDownloadDirectory);
  // A link that the system followed all the same (wine shows POSIX links as what they point
  // to) shows in the final path.
  const HANDLE parent = CreateFileW(path.parent_path().c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (parent == INVALID_HANDLE_VALUE) return std::unexpected(windows_error_text(GetLastError()));
  const bool in_place = is_entry_of(handle, parent, path.filename().native());
  CloseHandle(parent);
  if (!in_place || !private_to(handle, sid->data()))
    return std::unexpected(kUnsafeDownloadDirectory);
  return directory;
}

std::expected<void, std::string> OpenFile::write_all(const unsigned char* data,
                                                     std::size_t size) const {
  while (size > 0) {
    const DWORD part = static_cast<DWORD>(std::min<std::size_t>(size, DWORD{1} << 30));
    DWORD written = 0;
    if (!WriteFile(handle_, data, part, &written, nullptr))
      return std::unexpected(windows_error_text(GetLastError()));
    if (written == 0) return std::unexpected(windows_error_text(ERROR_WRITE_FAULT));
    data += written;
    size -= written;
  }
  return {};
}

std::optional<std::uint64_t> OpenFile::regular_size() const {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle_, &info)) return std::nullopt;
  if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
    return std::nullopt;
  if (GetFileType(handle_) != FILE_TYPE_DISK) return std::nullopt;
  return (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
}

std::expected<void, std::string> OpenFile::mark_executable() const { return {}; }

std::expected<OpenFile, std::string> open_in(const DownloadDirectory& directory,
                                             const std::filesystem::path& name, OpenFor purpose) {
  DWORD access = GENERIC_READ;
  DWORD disposition = OPEN_EXISTING;
  switch (purpose) {
    // Not CREATE_ALWAYS: that would replace a link under the name before it could be refused.
    // The file is emptied below once it is known to be a plain file.
    case OpenFor::create_empty:
      access = GENERIC_WRITE;
      disposition = OPEN_ALWAYS;
      break;
    case OpenFor::append:
      access = FILE_APPEND_DATA | SYNCHRONIZE;
      break;
    case OpenFor::read:
      access = GENERIC_READ;
      break;
  }
  const std::filesystem::path path = directory.path() / name;
  // Others may read it while it is open, but not write, rename or delete it. A new file takes
  // the directory's inherited access list (the user alone).
  const HANDLE handle =
      CreateFileW(path.c_str(), access | FILE_READ_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                  disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::unexpected(windows_error_text(GetLastError()));
  OpenFile file(handle);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info))
    return std::unexpected(windows_error_text(GetLastError()));
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
      !is_entry_of(handle, directory.native(), name.native()))
    return std::unexpected(windows_error_text(ERROR_CANT_RESOLVE_FILENAME));
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
    return std::unexpected(windows_error_text(ERROR_ACCESS_DENIED));
  if (purpose == OpenFor::create_empty) {
    FILE_END_OF_FILE_INFO end{};
    if (!SetFileInformationByHandle(handle, FileEndOfFileInfo, &end, sizeof end))
      return std::unexpected(windows_error_text(GetLastError()));
  }
  return file;
}

}  // namespace orlix
