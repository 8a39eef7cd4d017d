// One running process per application identifier and user: a named mutex held for the life
// of the first process, and the way a second start hands over to it. The first process's
// message window (its UI queue's) carries a name made from the identifier; a second start
// finds it and posts it a registered message, and the first brings its window forward. The
// message window exists from the start on, before any window shows. UI thread.
#pragma once

#include <windows.h>

#include <expected>
#include <string>
#include <string_view>

namespace webshell::win {

// The window class of the application's windows.
std::wstring window_class_name(std::string_view identifier);
// The name of the first process's message window.
std::wstring instance_window_name(std::string_view identifier);
// The message a second start posts to the first process's window.
UINT bring_forward_message(std::string_view identifier);

class InstanceLock {
 public:
  // Takes the mutex of `identifier` for the calling user's session. first() is false when
  // another process holds it. Fails with the system's text when no mutex can be made.
  static std::expected<InstanceLock, std::string> take(std::string_view identifier);
  InstanceLock() = default;
  InstanceLock(InstanceLock&& o) noexcept;
  InstanceLock& operator=(InstanceLock&& o) noexcept;
  ~InstanceLock();

  bool first() const { return first_; }

 private:
  HANDLE mutex_ = nullptr;
  bool first_ = false;
};

// The second start's part: waits up to `wait_ms` for the first process's message window (it
// may be starting still), lets that process take the foreground, and posts it the message.
// False when no window turned up.
bool hand_over_to_first(std::string_view identifier, DWORD wait_ms);

// The first process's part, when the message arrives: `window` is restored if minimized and
// brought to the foreground.
void bring_forward(HWND window);

}  // namespace webshell::win
