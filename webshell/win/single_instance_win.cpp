#include "win/single_instance_win.h"

#include <lmcons.h>

#include <utility>

#include "win/text_win.h"
#include "win/ui_queue_win.h"

namespace webshell::win {

namespace {

// The user's name keeps two users of one session apart; "Local\" keeps sessions apart.
std::wstring user_name() {
  wchar_t name[UNLEN + 1];
  DWORD size = UNLEN + 1;
  if (!GetUserNameW(name, &size)) return L"";
  return name;
}

}  // namespace

std::wstring window_class_name(std::string_view identifier) {
  return wide(identifier) + L".window";
}

std::wstring instance_window_name(std::string_view identifier) {
  return wide(identifier) + L".instance";
}

UINT bring_forward_message(std::string_view identifier) {
  return RegisterWindowMessageW((wide(identifier) + L".bring-forward").c_str());
}

std::expected<InstanceLock, std::string> InstanceLock::take(std::string_view identifier) {
  // Backslashes are the namespace's separator; a user name has none, an identifier neither
  // (it names a folder), but neither is trusted to.
  std::wstring name = L"Local\\" + wide(identifier) + L".instance." + user_name();
  for (std::size_t i = std::wstring_view(L"Local\\").size(); i < name.size(); ++i)
    if (name[i] == L'\\') name[i] = L'_';
  InstanceLock lock;
  lock.mutex_ = CreateMutexW(nullptr, TRUE, name.c_str());
  const DWORD error = GetLastError();
  if (!lock.mutex_)
    return std::unexpected("cannot make the single-instance lock: " + system_message(error));
  lock.first_ = error != ERROR_ALREADY_EXISTS;
  return lock;
}

InstanceLock::InstanceLock(InstanceLock&& o) noexcept
    : mutex_(std::exchange(o.mutex_, nullptr)), first_(std::exchange(o.first_, false)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& o) noexcept {
  std::swap(mutex_, o.mutex_);
  std::swap(first_, o.first_);
  return *this;
}

InstanceLock::~InstanceLock() {
  if (!mutex_) return;
  if (first_) ReleaseMutex(mutex_);
  CloseHandle(mutex_);
}

bool hand_over_to_first(std::string_view identifier, DWORD wait_ms) {
  const std::wstring name = instance_window_name(identifier);
  const UINT message = bring_forward_message(identifier);
  const ULONGLONG until = GetTickCount64() + wait_ms;
  for (;;) {
    if (HWND window = FindWindowExW(HWND_MESSAGE, nullptr, UiQueue::kClassName, name.c_str())) {
      DWORD process = 0;
      GetWindowThreadProcessId(window, &process);
      // This process was just started by the user, so it may pass the foreground on.
      if (process) AllowSetForegroundWindow(process);
      return PostMessageW(window, message, 0, 0) != 0;
    }
    if (GetTickCount64() >= until) return false;
    Sleep(50);
  }
}

void bring_forward(HWND window) {
  if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
  SetForegroundWindow(window);
}

}  // namespace webshell::win
