// Work for the UI thread from any thread: a message-only window owned by the UI thread, a
// queue under a mutex, and one private message posted to the window whenever the queue goes
// from empty to not empty. The window procedure runs the queued work in the order it was
// posted, from inside the thread's message loop. The window may carry a name, by which other
// processes find it (FindWindowExW(HWND_MESSAGE, nullptr, kClassName, name)) to post it
// messages of their own. Created, closed and destroyed on the UI thread; post() from any
// thread.
#pragma once

#include <windows.h>

#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace webshell::win {

class UiQueue {
 public:
  // The private message that says "work is queued".
  static constexpr UINT kRunMessage = WM_APP + 1;
  static constexpr wchar_t kClassName[] = L"webshell.ui-queue";

  // Makes the message-only window, named `name`, on the calling thread, which becomes the UI
  // thread.
  static std::expected<std::shared_ptr<UiQueue>, std::string> create(std::wstring_view name = {});
  UiQueue(const UiQueue&) = delete;
  UiQueue& operator=(const UiQueue&) = delete;
  ~UiQueue();

  // Queues `work` to run on the UI thread. Any thread. False once the window is gone (after
  // close()): the work is then dropped, and never runs.
  bool post(std::function<void()> work);
  // Destroys the window: work queued and not yet run is dropped, later posts answer false.
  // UI thread; also done by the destructor.
  void close() noexcept;
  bool on_ui_thread() const { return GetCurrentThreadId() == thread_; }
  // Runs `handler` whenever the window receives `message` (a registered message, one that
  // another process posts). One handler; UI thread.
  void on_message(UINT message, std::function<void()> handler);

 private:
  UiQueue() = default;
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l);
  void run_queued();

  DWORD thread_ = 0;
  std::mutex mutex_;
  HWND window_ = nullptr;  // guarded by mutex_ for post(); destroyed on the UI thread
  std::deque<std::function<void()>> queue_;
  bool posted_ = false;  // a kRunMessage is on its way
  UINT signal_ = 0;      // UI thread only, as is its handler
  std::function<void()> on_signal_;
};

}  // namespace webshell::win
