// The Windows backend's own logic on real Win32 under wine: the UI thread's queue and message
// loop, the exit request, window sizes at several dpi, and a second start of the same
// application handing over to the first. No web view is made (wine has no WebView2).
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cwchar>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "webshell/app.h"
#include "win/application_win.h"
#include "win/com_win.h"
#include "win/environment_options_win.h"
#include "win/icon_win.h"
#include "win/single_instance_win.h"
#include "win/text_win.h"
#include "win/ui_queue_win.h"
#include "win/window_metrics_win.h"

namespace {

using webshell::win::UiQueue;

// Runs the thread's messages until `done` holds or `timeout_ms` has passed.
template <typename Done>
bool pump_until(Done done, DWORD timeout_ms = 10000) {
  const ULONGLONG until = GetTickCount64() + timeout_ms;
  while (!done()) {
    if (GetTickCount64() >= until) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  return true;
}

TEST(UiQueue, WorkFromOtherThreadsRunsOnTheUiThreadInOrder) {
  auto queue = UiQueue::create();
  ASSERT_TRUE(queue) << queue.error();
  const DWORD ui = GetCurrentThreadId();
  constexpr int kThreads = 4, kEach = 500;
  // Written on the UI thread only, by the work itself.
  std::vector<std::vector<int>> seen(kThreads);
  int off_thread = 0;
  std::atomic<int> refused{0};
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t)
    posters.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i)
        if (!(*queue)->post([&, t, i] {
              if (GetCurrentThreadId() != ui) ++off_thread;
              seen[t].push_back(i);
            }))
          ++refused;
    });
  // The UI thread posts too while the others do: its work joins the same queue.
  int own = 0;
  for (int i = 0; i < 10; ++i) (*queue)->post([&] { ++own; });
  const auto all_seen = [&] {
    std::size_t total = 0;
    for (const auto& s : seen) total += s.size();
    return total == static_cast<std::size_t>(kThreads * kEach) && own == 10;
  };
  EXPECT_TRUE(pump_until(all_seen));
  for (auto& poster : posters) poster.join();
  EXPECT_EQ(refused, 0);
  EXPECT_EQ(off_thread, 0);
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(kEach)) << "thread " << t;
    for (int i = 0; i < kEach; ++i) ASSERT_EQ(seen[t][i], i) << "thread " << t;
  }
}

TEST(UiQueue, RefusesWorkOnceItsWindowIsGone) {
  auto queue = UiQueue::create();
  ASSERT_TRUE(queue) << queue.error();
  bool ran = false;
  // Queued before the close: dropped with the window, never run.
  ASSERT_TRUE((*queue)->post([&] { ran = true; }));
  (*queue)->close();
  bool from_thread = true;
  std::thread([&] { from_thread = (*queue)->post([&] { ran = true; }); }).join();
  EXPECT_FALSE(from_thread);
  EXPECT_FALSE((*queue)->post([&] { ran = true; }));
  pump_until([] { return false; }, 200);
  EXPECT_FALSE(ran);
}

// An application without windows, as the backend holds it, with the handle pages' commands
// use: enough for the exit request, which needs no web view.
std::shared_ptr<webshell::Application::Impl> bare_application() {
  auto impl = std::make_shared<webshell::Application::Impl>();
  impl->self = impl;
  auto queue = UiQueue::create();
  if (!queue) return nullptr;
  impl->queue = std::move(*queue);
  impl->backend = std::make_shared<webshell::win::ApplicationBackend>(impl, impl->queue);
  return impl;
}

TEST(ExitRequest, EndsTheLoopWithItsCodeAndIsRefusedOnceTheLoopIsGone) {
  auto impl = bare_application();
  ASSERT_TRUE(impl);
  const webshell::AppHandle handle(impl->backend);
  bool accepted = false;
  // From a worker, as an installer launch's countdown asks; two requests: the first one's
  // code stands.
  std::thread([&] { accepted = handle.request_exit(7) && handle.request_exit(9); }).join();
  EXPECT_TRUE(accepted);
  EXPECT_EQ(webshell::win::run_message_loop(), 0);
  EXPECT_EQ(impl->exit_code, 7);
  impl->queue->close();
  bool late = true;
  std::thread([&] { late = handle.request_exit(1); }).join();
  EXPECT_FALSE(late);
  EXPECT_FALSE(handle.request_exit(1));
}

TEST(WindowMetrics, LogicalSizesScaleWithTheDpi) {
  struct Case {
    UINT dpi;
    double width, height;
    LONG cx, cy;
  };
  const Case cases[] = {
      {96, 480, 360, 480, 360},   {144, 480, 360, 720, 540},    {192, 480, 360, 960, 720},
      {96, 1280, 800, 1280, 800}, {144, 1280, 800, 1920, 1200}, {192, 1280, 800, 2560, 1600},
      {120, 480, 360, 600, 450},  {144, 0.5, 1.5, 1, 2},  // halves round away from zero
  };
  for (const Case& c : cases) {
    const SIZE size = webshell::win::physical_size(c.width, c.height, c.dpi);
    EXPECT_EQ(size.cx, c.cx) << c.width << " at " << c.dpi << " dpi";
    EXPECT_EQ(size.cy, c.cy) << c.height << " at " << c.dpi << " dpi";
  }
}

TEST(WindowMetrics, OuterSizeAddsAFrameThatGrowsWithTheDpi) {
  const SIZE client{480, 360};
  SIZE last{0, 0};
  for (const UINT dpi : {96u, 144u, 192u}) {
    const SIZE outer = webshell::win::window_size_for_client(client, WS_OVERLAPPEDWINDOW, 0, dpi);
    EXPECT_GT(outer.cx, client.cx) << dpi;
    EXPECT_GT(outer.cy, client.cy) << dpi;  // the caption at least
    EXPECT_GE(outer.cx, last.cx) << dpi;
    EXPECT_GE(outer.cy, last.cy) << dpi;
    last = outer;
  }
}

TEST(WindowIcon, MadeFromRgbaKeepsEveryPixel) {
  constexpr int kSide = 32;
  std::vector<std::uint8_t> rgba(kSide * kSide * 4);
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    const auto n = static_cast<std::uint8_t>(i / 4);
    rgba[i] = n;                                       // red
    rgba[i + 1] = static_cast<std::uint8_t>(255 - n);  // green
    rgba[i + 2] = static_cast<std::uint8_t>(n * 7);    // blue
    rgba[i + 3] = 255;                                 // opaque: no premultiplying to argue about
  }
  HICON icon = webshell::win::icon_from_rgba(rgba, kSide);
  ASSERT_NE(icon, nullptr);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(icon, &info));
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = kSide;
  format.bmiHeader.biHeight = -kSide;  // top-down, as given
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  std::vector<std::uint8_t> bgra(rgba.size());
  HDC screen = GetDC(nullptr);
  const int rows = GetDIBits(screen, info.hbmColor, 0, kSide, bgra.data(), &format, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  DestroyIcon(icon);
  ASSERT_EQ(rows, kSide);
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    ASSERT_EQ(bgra[i + 2], rgba[i]) << "red of pixel " << i / 4;
    ASSERT_EQ(bgra[i + 1], rgba[i + 1]) << "green of pixel " << i / 4;
    ASSERT_EQ(bgra[i], rgba[i + 2]) << "blue of pixel " << i / 4;
  }
  // Pixels that do not fill the square make no icon.
  rgba.pop_back();
  EXPECT_EQ(webshell::win::icon_from_rgba(rgba, kSide), nullptr);
  EXPECT_EQ(webshell::win::icon_from_rgba({}, 0), nullptr);
}

// ---- COM objects of the backend's own ----

// A scheme registration that only counts its references.
class CountedRegistration final : public ICoreWebView2CustomSchemeRegistration {
 public:
  ULONG references = 1;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  ULONG STDMETHODCALLTYPE Release() override { return --references; }  // on the stack
  HRESULT STDMETHODCALLTYPE get_SchemeName(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_TreatAsSecure(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_TreatAsSecure(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetAllowedOrigins(UINT32*, LPWSTR**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetAllowedOrigins(UINT32, LPCWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_HasAuthorityComponent(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_HasAuthorityComponent(BOOL) override { return E_NOTIMPL; }
};

TEST(EnvironmentOptions, HoldSchemesAndHandThemOutAsTheSdkDoes) {
  CountedRegistration call, asset;
  {
    auto options = webshell::win::make_environment_options();
    ASSERT_TRUE(options);
    // The scheme registrations live on the fourth interface of the same object.
    auto fourth =
        options.query<ICoreWebView2EnvironmentOptions4>(IID_ICoreWebView2EnvironmentOptions4);
    ASSERT_TRUE(fourth);
    auto back = fourth.query<ICoreWebView2EnvironmentOptions>(IID_ICoreWebView2EnvironmentOptions);
    EXPECT_EQ(back.get(), options.get());
    auto unknown_a = options.query<IUnknown>(IID_IUnknown);
    auto unknown_b = fourth.query<IUnknown>(IID_IUnknown);
    EXPECT_EQ(unknown_a.get(), unknown_b.get());  // one identity

    ICoreWebView2CustomSchemeRegistration* given[] = {&call, &asset};
    ASSERT_EQ(fourth->SetCustomSchemeRegistrations(2, given), S_OK);
    EXPECT_EQ(call.references, 2u);  // kept by the options
    UINT32 count = 0;
    ICoreWebView2CustomSchemeRegistration** handed = nullptr;
    ASSERT_EQ(fourth->GetCustomSchemeRegistrations(&count, &handed), S_OK);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(handed[0], &call);
    EXPECT_EQ(handed[1], &asset);
    EXPECT_EQ(call.references, 3u);  // one more for the caller
    for (UINT32 i = 0; i < count; ++i) handed[i]->Release();
    CoTaskMemFree(handed);
    // Replacing the list lets go of the old one.
    ICoreWebView2CustomSchemeRegistration* only[] = {&asset};
    ASSERT_EQ(fourth->SetCustomSchemeRegistrations(1, only), S_OK);
    EXPECT_EQ(call.references, 1u);
    EXPECT_EQ(fourth->SetCustomSchemeRegistrations(1, nullptr), E_POINTER);

    LPWSTR target = nullptr;
    ASSERT_EQ(options->get_TargetCompatibleBrowserVersion(&target), S_OK);
    ASSERT_NE(target, nullptr);
    EXPECT_GT(std::wcslen(target), 0u);
    CoTaskMemFree(target);
  }
  EXPECT_EQ(call.references, 1u);  // nothing leaked once the options are gone
  EXPECT_EQ(asset.references, 1u);
}

TEST(ComHandler, CallsItsFunctionAndTurnsExceptionsIntoFailure) {
  using Completed = ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;
  HRESULT seen = S_OK;
  auto handler =
      webshell::win::handler<Completed,
                             IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
          [&](HRESULT result, ICoreWebView2Environment* environment) -> HRESULT {
            seen = result;
            if (!environment && result == E_ABORT) throw std::runtime_error("no environment");
            return S_OK;
          });
  EXPECT_EQ(handler->Invoke(E_FAIL, nullptr), S_OK);
  EXPECT_EQ(seen, E_FAIL);
  EXPECT_EQ(handler->Invoke(E_ABORT, nullptr), E_UNEXPECTED);
  auto same =
      handler.query<Completed>(IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler);
  EXPECT_EQ(same.get(), handler.get());
  EXPECT_FALSE(handler.query<ICoreWebView2EnvironmentOptions>(IID_ICoreWebView2EnvironmentOptions));
}

// ---- A second start of the same application ----

constexpr char kSecondFlag[] = "--second-start";

std::string test_identifier() {
  return "org.example.instance-test-" + std::to_string(GetCurrentProcessId());
}

// The child's part: a start of the application as the program makes it. It finds the lock
// taken and hands over; run() never returns.
[[noreturn]] void second_start(const std::string& identifier) {
  webshell::Config config;
  config.identifier = identifier;
  auto app = webshell::Builder().build(std::move(config));
  if (!app) {
    std::fprintf(stderr, "build failed: %s\n", app.error().c_str());
    std::exit(70);
  }
  app->run();
}

DWORD start_second(const std::string& identifier, PROCESS_INFORMATION& started) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring line = L"\"" + std::wstring(self) + L"\" " + webshell::win::wide(kSecondFlag) +
                      L" " + webshell::win::wide(identifier);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (!CreateProcessW(self, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &started))
    return GetLastError();
  return 0;
}

TEST(SingleInstance, ASecondStartSignalsTheFirstAndEndsWithStatusZero) {
  const std::string identifier = test_identifier();
  auto lock = webshell::win::InstanceLock::take(identifier);
  ASSERT_TRUE(lock) << lock.error();
  ASSERT_TRUE(lock->first());

  // The first process's message window, named as the application names it, and what it does
  // when told: here, count.
  auto queue = UiQueue::create(webshell::win::instance_window_name(identifier));
  ASSERT_TRUE(queue) << queue.error();
  int brought_forward = 0;
  (*queue)->on_message(webshell::win::bring_forward_message(identifier),
                       [&] { ++brought_forward; });

  PROCESS_INFORMATION second{};
  ASSERT_EQ(start_second(identifier, second), 0u);
  const bool ended = pump_until([&] {
    return WaitForSingleObject(second.hProcess, 0) == WAIT_OBJECT_0 && brought_forward > 0;
  });
  DWORD status = 1234;
  GetExitCodeProcess(second.hProcess, &status);
  if (!ended) TerminateProcess(second.hProcess, 99);
  CloseHandle(second.hThread);
  CloseHandle(second.hProcess);
  EXPECT_TRUE(ended);
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(brought_forward, 1);
}

TEST(SingleInstance, TheLockIsFreeAgainOnceItsHolderLetsGo) {
  const std::string identifier = test_identifier() + "-again";
  {
    auto held = webshell::win::InstanceLock::take(identifier);
    ASSERT_TRUE(held) << held.error();
    EXPECT_TRUE(held->first());
    // Another thread of this process asking is another start as far as the lock goes.
    bool other_first = true;
    std::thread([&] {
      auto other = webshell::win::InstanceLock::take(identifier);
      other_first = !other || other->first();
    }).join();
    EXPECT_FALSE(other_first);
  }
  auto later = webshell::win::InstanceLock::take(identifier);
  ASSERT_TRUE(later) << later.error();
  EXPECT_TRUE(later->first());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == kSecondFlag) second_start(argv[2]);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
