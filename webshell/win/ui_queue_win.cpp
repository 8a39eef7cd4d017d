#include "win/ui_queue_win.h"

#include <utility>

#include "win/pointer_param_win.h"

namespace webshell::win {

namespace {

bool register_class() {
  static const bool registered = [] {
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.lpfnWndProc = DefWindowProcW;  // replaced per window, once its object is known
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = UiQueue::kClassName;
    return RegisterClassExW(&type) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  return registered;
}

}  // namespace

std::expected<std::shared_ptr<UiQueue>, std::string> UiQueue::create(std::wstring_view name) {
  if (!register_class())
    return std::unexpected("cannot register the message window's class (error " +
                           std::to_string(GetLastError()) + ")");
  std::shared_ptr<UiQueue> queue(new UiQueue());
  queue->thread_ = GetCurrentThreadId();
  const std::wstring title(name);
  HWND window = CreateWindowExW(0, kClassName, title.c_str(), 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  if (!window)
    return std::unexpected("cannot create the message window (error " +
                           std::to_string(GetLastError()) + ")");
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(queue.get()));
  SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&UiQueue::procedure));
  queue->window_ = window;
  return queue;
}

UiQueue::~UiQueue() { close(); }

void UiQueue::on_message(UINT message, std::function<void()> handler) {
  signal_ = message;
  on_signal_ = std::move(handler);
}

bool UiQueue::post(std::function<void()> work) {
  std::lock_guard lock(mutex_);
  if (!window_) return false;
  queue_.push_back(std::move(work));
  if (posted_) return true;
  if (!PostMessageW(window_, kRunMessage, 0, 0)) {
    // The thread's message queue is full (10000 messages): nothing would ever run this.
    queue_.pop_back();
    return false;
  }
  posted_ = true;
  return true;
}

void UiQueue::close() noexcept {
  HWND window = nullptr;
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    window = std::exchange(window_, nullptr);
    dropped.swap(queue_);
  }
  if (window) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    DestroyWindow(window);
  }
  // `dropped` is destroyed here, outside the lock: the work's captures may post again.
}

LRESULT CALLBACK UiQueue::procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == kRunMessage) {
    if (auto* queue = window_data<UiQueue>(window)) queue->run_queued();
    return 0;
  }
  if (auto* queue = window_data<UiQueue>(window);
      queue && queue->signal_ != 0 && message == queue->signal_) {
    if (queue->on_signal_) {
      try {
        queue->on_signal_();
      } catch (...) {  // nothing may escape into the window procedure
      }
    }
    return 0;
  }
  return DefWindowProcW(window, message, w, l);
}

void UiQueue::run_queued() {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(queue_);
    posted_ = false;
  }
  // What the batch posts goes behind it, in a message of its own, so the loop sees input and
  // paint messages between batches.
  for (auto& work : batch) {
    try {
      work();
    } catch (...) {  // nothing may escape into the window procedure; the loop goes on
    }
  }
}

}  // namespace webshell::win
