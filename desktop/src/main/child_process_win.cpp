// child_process.h on Windows: CreateProcessW with one command line quoted by the rules that
// CommandLineToArgvW reads back (windows_command_line.h). The process id stands for the
// process; its handle is kept here until the process is waited for or released, so that the
// id cannot be reused by another process in between. A child with a group of its own is put in
// a job object of its own, which ending it terminates as a whole.
#include "child_process.h"

#include <windows.h>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

#include "windows_command_line.h"
#include "windows_text.h"

namespace orlix {
namespace {

struct Child {
  HANDLE process = nullptr;
  HANDLE job = nullptr;  // only for Group::own
};

struct Handles {
  std::mutex mutex;
  std::map<pid_t, Child> open;
};

Handles& handles() {
  static Handles table;
  return table;
}

Child take_child(pid_t pid) {
  Handles& table = handles();
  std::lock_guard lock(table.mutex);
  const auto found = table.open.find(pid);
  if (found == table.open.end()) return {};
  const Child child = found->second;
  table.open.erase(found);
  return child;
}

HANDLE process_handle(pid_t pid) {
  Handles& table = handles();
  std::lock_guard lock(table.mutex);
  const auto found = table.open.find(pid);
  return found == table.open.end() ? nullptr : found->second.process;
}

void close_child(const Child& child) {
  if (child.job) CloseHandle(child.job);
  if (child.process) CloseHandle(child.process);
}

// Exit status of a process that has ended, as wait_process answers it.
std::expected<int, std::string> exit_status(HANDLE process) {
  DWORD code = 0;
  if (!GetExitCodeProcess(process, &code)) return std::unexpected(windows_error_text(GetLastError()));
  return static_cast<int>(code);
}

bool is_file(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A program named without a folder: looked up in the system folder, then in the folders of
// PATH, as `name` and as `name`.exe; never in the current folder, which CreateProcessW's own
// search would try first.
std::wstring find_program(const std::wstring& name) {
  if (name.find_first_of(L"\\/:") != std::wstring::npos) return name;
  std::vector<std::wstring> folders;
  wchar_t system[MAX_PATH];
  const UINT length = GetSystemDirectoryW(system, MAX_PATH);
  if (length > 0 && length < MAX_PATH) folders.emplace_back(system, length);
  const DWORD size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
  if (size > 0) {
    std::wstring path(size, L'\0');
    path.resize(GetEnvironmentVariableW(L"PATH", path.data(), size));
    for (std::size_t start = 0; start <= path.size();) {
      const std::size_t end = std::min(path.find(L';', start), path.size());
      if (end > start) folders.push_back(path.substr(start, end - start));
      start = end + 1;
    }
  }
  for (auto folder : folders) {
    if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"')
      folder = folder.substr(1, folder.size() - 2);
    if (folder.empty() || folder == L".") continue;  // the current folder, again
    if (folder.back() != L'\\' && folder.back() != L'/') folder.push_back(L'\\');
    for (const wchar_t* suffix : {L"", L".exe"}) {
      const std::wstring candidate = folder + name + suffix;
      if (is_file(candidate)) return candidate;
    }
  }
  return {};
}

// An inheritable copy of `handle` for the child, or nullptr where there is none.
HANDLE inheritable(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
  HANDLE copy = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE,
                       DUPLICATE_SAME_ACCESS))
    return nullptr;
  return copy;
}

}  // namespace

std::expected<pid_t, std::string> start_process(const std::vector<std::string>& argv,
                                                Streams streams, bool search_path, Group group) {
  if (auto fault = argument_vector_fault(argv); !fault.empty())
    return std::unexpected(std::move(fault));
  std::wstring program = wide_from_utf8(argv.front());
  if (search_path) {
    program = find_program(program);
    if (program.empty()) return std::unexpected(windows_error_text(ERROR_FILE_NOT_FOUND));
  }
  std::string line;
  if (!windows_command_line(argv, line))
    return std::unexpected(windows_error_text(ERROR_INVALID_NAME));
  std::wstring command_line = wide_from_utf8(line);

  // Standard input is inherited; output and error go where the caller says. Only these
  // handles reach the child (PROC_THREAD_ATTRIBUTE_HANDLE_LIST), never others that happen to
  // be inheritable.
  HANDLE input = inheritable(GetStdHandle(STD_INPUT_HANDLE));
  HANDLE output = nullptr;
  HANDLE error = nullptr;
  if (streams == Streams::null_device) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    output = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                         OPEN_EXISTING, 0, nullptr);
    if (output == INVALID_HANDLE_VALUE) output = nullptr;
    error = inheritable(output);
  } else {
    output = inheritable(GetStdHandle(STD_OUTPUT_HANDLE));
    error = inheritable(GetStdHandle(STD_ERROR_HANDLE));
  }
  std::vector<HANDLE> passed;
  for (HANDLE h : {input, output, error})
    if (h) passed.push_back(h);

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = input;
  startup.StartupInfo.hStdOutput = output;
  startup.StartupInfo.hStdError = error;
  SIZE_T list_size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
  std::vector<unsigned char> list_memory(list_size);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_memory.data());
  bool have_list =
      !passed.empty() && InitializeProcThreadAttributeList(list, 1, 0, &list_size) &&
      UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, passed.data(),
                                passed.size() * sizeof(HANDLE), nullptr, nullptr);
  if (have_list) startup.lpAttributeList = list;

  PROCESS_INFORMATION info{};
  // No console window for console programs (spd-say, which): the shell is a GUI program.
  // A child with a group of its own starts suspended, so that it is in its job before it can
  // start anything.
  const DWORD flags = CREATE_NO_WINDOW | (have_list ? EXTENDED_STARTUPINFO_PRESENT : 0) |
                      (group == Group::own ? CREATE_SUSPENDED : 0);
  // The environment is the shell's own: the Windows backend sets no variables for its engine.
  const BOOL started =
      CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, !passed.empty(), flags,
                     nullptr, nullptr, &startup.StartupInfo, &info);
  const DWORD failure = GetLastError();
  if (have_list) DeleteProcThreadAttributeList(list);
  for (HANDLE h : passed) CloseHandle(h);
  if (!started) return std::unexpected(windows_error_text(failure));

  Child child{info.hProcess, nullptr};
  if (group == Group::own) {
    child.job = CreateJobObjectW(nullptr, nullptr);
    if (!child.job || !AssignProcessToJobObject(child.job, info.hProcess)) {
      const DWORD error = GetLastError();
      TerminateProcess(info.hProcess, 1);
      CloseHandle(info.hThread);
      close_child(child);
      return std::unexpected(windows_error_text(error));
    }
    ResumeThread(info.hThread);
  }
  CloseHandle(info.hThread);
  const auto pid = static_cast<pid_t>(info.dwProcessId);
  Handles& table = handles();
  std::lock_guard lock(table.mutex);
  table.open[pid] = child;
  return pid;
}

std::expected<int, std::string> wait_process(pid_t pid) {
  const Child child = take_child(pid);
  if (!child.process) return std::unexpected(system_error_text(ECHILD));
  std::expected<int, std::string> result;
  if (WaitForSingleObject(child.process, INFINITE) != WAIT_OBJECT_0)
    result = std::unexpected(windows_error_text(GetLastError()));
  else
    result = exit_status(child.process);
  close_child(child);
  return result;
}

std::expected<int, std::string> wait_process_for(pid_t pid, std::chrono::milliseconds limit,
                                                 const std::atomic<bool>* give_up) {
  const HANDLE process = process_handle(pid);
  if (!process) return std::unexpected(system_error_text(ECHILD));
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || (give_up && *give_up)) {
      end_process(pid);
      return std::unexpected("timed out after " + std::to_string(limit.count()) + " ms");
    }
    // In slices, so that a request to give up is seen soon.
    const DWORD slice = static_cast<DWORD>(std::min<long long>(left.count(), 50));
    const DWORD waited = WaitForSingleObject(process, slice);
    if (waited == WAIT_OBJECT_0) return wait_process(pid);
    if (waited != WAIT_TIMEOUT) {
      const DWORD error = GetLastError();
      end_process(pid);
      return std::unexpected(windows_error_text(error));
    }
  }
}

bool reap_if_exited(pid_t pid) {
  const HANDLE process = process_handle(pid);
  if (!process) return true;
  if (WaitForSingleObject(process, 0) != WAIT_OBJECT_0) return false;
  close_child(take_child(pid));
  return true;
}

void end_process(pid_t pid) {
  const Child child = take_child(pid);
  if (!child.process) return;
  if (child.job)
    TerminateJobObject(child.job, 1);
  else
    TerminateProcess(child.process, 1);
  WaitForSingleObject(child.process, INFINITE);
  close_child(child);
}

void release_process(pid_t pid) {
  // Nothing to reap on Windows: the process goes on alone once its handles are closed (closing
  // its job object does not end it).
  close_child(take_child(pid));
}

}  // namespace orlix
