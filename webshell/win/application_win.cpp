// The Windows application: the UI thread's apartment and queue, the single-instance lock, the
// web view's environment with its profile folder and schemes, and the message loop until the
// process ends.
#include "win/application_win.h"

#include <bcrypt.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <system_error>

#include "core/builders.h"
#include "core/script_bundle.h"
#include "webshell/win/profile_folder.h"
#include "webshell/win/web_view_environment.h"
#include "win/environment_options_win.h"
#include "win/icon_win.h"
#include "win/loader_win.h"
#include "win/text_win.h"

namespace webshell {

using win::WindowEntry;

WindowEntry* Application::Impl::find_window(std::string_view label) {
  for (auto& entry : windows)
    if (entry->label == label) return entry.get();
  return nullptr;
}

WindowEntry* Application::Impl::find_window(const ICoreWebView2* webview) {
  if (!webview) return nullptr;
  for (auto& entry : windows)
    if (entry->webview.get() == webview) return entry.get();
  // Another interface pointer of the same object (COM promises one identity: its IUnknown).
  auto identity = win::ComPtr<ICoreWebView2>::share(const_cast<ICoreWebView2*>(webview))
                      .query<IUnknown>(IID_IUnknown);
  if (!identity) return nullptr;
  for (auto& entry : windows)
    if (entry->webview && entry->webview.query<IUnknown>(IID_IUnknown).get() == identity.get())
      return entry.get();
  return nullptr;
}

WindowEntry* Application::Impl::find_window(HWND window) {
  for (auto& entry : windows)
    if (entry->window == window) return entry.get();
  return nullptr;
}

void Application::Impl::forget_window(HWND window) noexcept {
  for (auto it = windows.begin(); it != windows.end(); ++it) {
    if ((*it)->window != window) continue;
    const std::string label = (*it)->label;
    if ((*it)->controller) (*it)->controller->Close();
    windows.erase(it);
    try {
      if (events) events->forget_webview(label);
      resources.forget_webview(label);
    } catch (...) {  // forgetting must not fail the window's destruction
    }
    if (windows.empty()) PostQuitMessage(0);
    return;
  }
}

namespace {

// 256 bits from the system's preferred generator.
std::expected<std::string, std::string> make_bridge_key() {
  std::array<unsigned char, bridge::kBridgeKeyBytes> bytes{};
  const NTSTATUS status = BCryptGenRandom(nullptr, bytes.data(), static_cast<ULONG>(bytes.size()),
                                          BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  if (status < 0) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(status));
    return std::unexpected(std::string("cannot draw the bridge key: NTSTATUS ") + code);
  }
  return bridge::bridge_key_text(bytes);
}

// The origins that the access table can grant to remote pages ("https://app.example.org",
// "https://*.example.org"): the part of each remote pattern before its path. The engine lets
// only these and the asset origin issue call-scheme requests; the access table still judges
// every call.
std::vector<std::wstring> call_origins(const acl::AccessTable& access) {
  std::set<std::string> origins;
  for (const auto& command : access.grants())
    for (const auto& entry : command.entries) {
      if (entry.local || entry.remote_text.empty()) continue;
      const std::string_view text = entry.remote_text;
      const auto scheme_end = text.find("://");
      if (scheme_end == std::string_view::npos) continue;
      const auto path = text.find_first_of("/?#", scheme_end + 3);
      origins.emplace(text.substr(0, path));
    }
  std::vector<std::wstring> list;
  for (const auto& origin : origins) list.push_back(win::wide(origin));
  return list;
}

void run_setup(Application::Impl& impl) {
  if (impl.setup_done) return;
  impl.setup_done = true;
  Application app(impl.self.lock());
  run_setup_hook(impl.setup, app);
}

// Creates the environment and waits for it, pumping this thread's messages: the creation is
// asynchronous and completes through them. No window exists yet, so nothing else can run.
std::expected<void, std::string> create_environment(Application::Impl& impl) {
  auto options = win::make_environment_options();
  if (auto registered = win::register_schemes(options.get(), call_origins(impl.config.access));
      !registered)
    return std::unexpected(registered.error());

  std::optional<std::string> failure;
  bool done = false;
  auto completed = win::handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                                IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
      [&](HRESULT result, ICoreWebView2Environment* environment) -> HRESULT {
        done = true;
        if (FAILED(result) || !environment)
          failure = "cannot create the web view's environment: " +
                    win::hresult_text(FAILED(result) ? result : E_POINTER);
        else
          impl.environment = win::ComPtr<ICoreWebView2Environment>::share(environment);
        return S_OK;
      });
  if (auto started = win::start_environment_creation(impl.profile, options.get(), completed.get());
      !started)
    return std::unexpected(started.error());
  MSG message;
  while (!done) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) {  // a quit this early: leave it for the main loop
      PostQuitMessage(static_cast<int>(message.wParam));
      return std::unexpected(
          std::string("the message loop ended before the web view's "
                      "environment was ready"));
    }
    if (got < 0)
      return std::unexpected("the message loop failed: " + win::system_message(GetLastError()));
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  if (failure) return std::unexpected(*failure);
  return {};
}

}  // namespace

std::expected<Application, std::string> Builder::build(Config config) && {
  auto profile = win::profile_folder(config.identifier);
  if (!profile) return std::unexpected(profile.error());
  // Sizes follow each monitor's dpi (the manifest does not say so; the call does, before any
  // window exists). A process that is aware already keeps what it has.
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  // WebView2 wants a single-threaded apartment and calls back on this thread only.
  if (const HRESULT com =
          CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
      FAILED(com))
    return std::unexpected("cannot enter a single-threaded apartment: " + win::hresult_text(com));

  auto impl = std::make_shared<Application::Impl>();
  impl->self = impl;
  impl->config = std::move(config);
  impl->setup = std::move(setup_);
  impl->handler = std::move(handler_);
  impl->profile = std::move(*profile);
  const Config& cfg = impl->config;
  auto lock = win::InstanceLock::take(cfg.identifier);
  if (!lock) return std::unexpected(lock.error());
  impl->instance = std::move(*lock);
  impl->secondary = !impl->instance.first();
  // Only the first process's message window carries the name a second start looks for.
  auto queue = win::UiQueue::create(impl->secondary ? std::wstring()
                                                    : win::instance_window_name(cfg.identifier));
  if (!queue) return std::unexpected(queue.error());
  impl->queue = std::move(*queue);
  impl->backend = std::make_shared<win::ApplicationBackend>(impl, impl->queue);
  if (impl->secondary) return Application(impl);
  std::weak_ptr<Application::Impl> weak = impl;
  impl->queue->on_message(win::bring_forward_message(cfg.identifier), [weak] {
    if (auto app = weak.lock(); app && !app->windows.empty())
      win::bring_forward(app->windows.front()->window);
  });

  if (auto runtime = win::web_view_runtime_version(); !runtime)
    return std::unexpected(runtime.error());
  // Without a folder of its own the web view would keep its profile beside the executable,
  // where an installed copy may not write.
  std::error_code made;
  std::filesystem::create_directories(impl->profile, made);
  if (made)
    return std::unexpected("cannot create " + win::utf8(impl->profile.c_str()) + ": " +
                           made.message());

  auto key = make_bridge_key();
  if (!key) return std::unexpected(key.error());
  impl->bridge_key = std::move(*key);
  impl->script_bundle =
      bridge::script_bundle_text(impl->bridge_key, bridge::kCallUrl, cfg.freeze_prototype);

  Application::Impl* raw = impl.get();
  impl->platform = std::make_unique<win::PlatformWin>([raw] {
    std::vector<WindowEntry*> list;
    for (auto& entry : raw->windows) list.push_back(entry.get());
    return list;
  });
  impl->events = std::make_unique<EventHub>(*impl->platform);
  impl->app_info = {cfg.package.product_name, cfg.package.version.to_string(), cfg.identifier,
                    cfg.packaging_kind};
  impl->runner = std::make_unique<win::CommandRunner>(*impl);
  impl->calls = std::make_unique<win::CallBridge>(*impl->runner);
  // The executable's icon group; an executable without one (a test's) takes the
  // configuration's default icon, which is the group's 32 x 32 image.
  impl->big_icon = win::icon_from_group(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
  impl->small_icon =
      win::icon_from_group(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON));
  if (!impl->big_icon) impl->big_icon = win::icon_from_rgba(cfg.default_icon_rgba, 32);
  if (!impl->small_icon) impl->small_icon = impl->big_icon;

  if (auto environment = create_environment(*impl); !environment)
    return std::unexpected(environment.error());
  // The setup hook runs first thing in the loop.
  impl->queue->post([weak] {
    if (auto app = weak.lock()) run_setup(*app);
  });
  return Application(impl);
}

Application::Application(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

ManagedState& Application::state() { return impl_->backend->state(); }

AppHandle Application::handle() const { return AppHandle(impl_->backend); }

void Application::run() {
  Impl& impl = *impl_;
  if (impl.secondary) {
    // The first process shows its window; this one has nothing to do but tell it. A first
    // process that has the lock but not yet its message window gets a few seconds.
    constexpr DWORD kWaitForFirst = 10000;
    win::hand_over_to_first(impl.config.identifier, kWaitForFirst);
    std::fflush(nullptr);
    std::exit(0);
  }
  const int status = win::run_message_loop();
  impl.queue->close();
  std::fflush(nullptr);
  std::exit(impl.exit_code.value_or(status));
}

}  // namespace webshell

namespace webshell::win {

int run_message_loop() {
  MSG message;
  for (;;) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) return static_cast<int>(message.wParam);
    if (got < 0) return 1;  // an invalid window handle or message pointer: nothing to go on with
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void request_exit_now(Application::Impl& app, int code) noexcept {
  if (!app.exit_code) app.exit_code = code;
  // Each destroy removes its entry from app.windows, so take the first until none is left.
  while (!app.windows.empty()) {
    HWND window = app.windows.front()->window;
    DestroyWindow(window);
    if (!app.windows.empty() && app.windows.front()->window == window) app.forget_window(window);
  }
  PostQuitMessage(0);
}

}  // namespace webshell::win
