// A top-level window holding one WebView2 controller, both under the builder's label. The
// window is made at once; its web view follows asynchronously, and the window's address loads
// once the initialization script is in place.
#include <cstdio>
#include <cstdlib>

#include "core/builders.h"
#include "webshell/window.h"
#include "win/application_win.h"
#include "win/pointer_param_win.h"
#include "win/text_win.h"
#include "win/window_metrics_win.h"
#include "win/window_win.h"

namespace webshell {

using win::ComPtr;
using win::WindowEntry;

namespace {

constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;
constexpr DWORD kExStyle = 0;

Application::Impl* app_of(HWND window) { return win::window_data<Application::Impl>(window); }

void fit_web_view(const WindowEntry& entry) {
  if (!entry.controller) return;
  RECT client{};
  GetClientRect(entry.window, &client);
  entry.controller->put_Bounds(client);
}

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    const auto* create = win::pointer_param<const CREATESTRUCTW>(l);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    return DefWindowProcW(window, message, w, l);
  }
  Application::Impl* app = app_of(window);
  WindowEntry* entry = app ? app->find_window(window) : nullptr;
  if (!app) return DefWindowProcW(window, message, w, l);
  switch (message) {
    case WM_SIZE:
      if (entry) fit_web_view(*entry);
      return 0;
    case WM_MOVE:
    case WM_MOVING:
      if (entry && entry->controller) entry->controller->NotifyParentWindowPositionChanged();
      break;
    case WM_SETFOCUS:
      if (entry && entry->controller)
        entry->controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
      return 0;
    case WM_GETMINMAXINFO:
      if (entry && (entry->min_width > 0 || entry->min_height > 0)) {
        const UINT dpi = GetDpiForWindow(window);
        const SIZE least = win::window_size_for_client(
            win::physical_size(entry->min_width, entry->min_height, dpi), kStyle, kExStyle, dpi);
        auto* limits = win::pointer_param<MINMAXINFO>(l);
        limits->ptMinTrackSize = {least.cx, least.cy};
        return 0;
      }
      break;
    case WM_DPICHANGED: {
      // The system's suggestion keeps the window's logical size on the new monitor.
      const auto* suggested = win::pointer_param<const RECT>(l);
      SetWindowPos(window, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_DESTROY:
      app->forget_window(window);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, w, l);
}

std::expected<std::wstring, std::string> window_class(Application::Impl& app) {
  static std::wstring registered;
  if (!registered.empty()) return registered;
  // The class name is what a second start looks for.
  std::wstring name = win::window_class_name(app.config.identifier);
  WNDCLASSEXW type{};
  type.cbSize = sizeof type;
  type.lpfnWndProc = window_procedure;
  type.hInstance = GetModuleHandleW(nullptr);
  type.hIcon = app.big_icon;
  type.hIconSm = app.small_icon;
  type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  type.hbrBackground = win::system_colour_brush(COLOR_WINDOW);
  type.lpszClassName = name.c_str();
  if (!RegisterClassExW(&type) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    return std::unexpected("cannot register the window class: " +
                           win::system_message(GetLastError()));
  registered = std::move(name);
  return registered;
}

// A web view that cannot be made leaves a window that can never show anything: the start
// cannot go on.
[[noreturn]] void web_view_failed(const std::string& label, std::string_view step, HRESULT result) {
  std::fprintf(stderr, "cannot %.*s for the window %s: %s\n", static_cast<int>(step.size()),
               step.data(), label.c_str(), win::hresult_text(result).c_str());
  std::fflush(stderr);
  std::abort();
}

void create_controller(Application::Impl& app, const std::string& label,
                       const std::wstring& address, const std::string& script);

}  // namespace

}  // namespace webshell

namespace webshell::win {

void watch_web_view(Application::Impl& app, WindowEntry& entry, const std::wstring& address,
                    const std::string& script) {
  ICoreWebView2* webview = entry.webview.get();
  std::weak_ptr<Application::Impl> weak = app.self;
  const std::string label = entry.label;
  EventRegistrationToken token{};
  webview->add_ContentLoading(
      win::handler<ICoreWebView2ContentLoadingEventHandler,
                   IID_ICoreWebView2ContentLoadingEventHandler>(
          [weak, label](ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*) -> HRESULT {
            auto impl = weak.lock();
            if (!impl) return S_OK;
            if (WindowEntry* found = impl->find_window(label)) win::page_replaced(*found);
            if (impl->events) impl->events->forget_webview(label);
            impl->resources.forget_webview(label);
            return S_OK;
          })
          .get(),
      &token);
  webview->add_NavigationCompleted(
      win::handler<ICoreWebView2NavigationCompletedEventHandler,
                   IID_ICoreWebView2NavigationCompletedEventHandler>(
          [weak, label](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs*) -> HRESULT {
            if (auto impl = weak.lock())
              if (WindowEntry* found = impl->find_window(label)) win::page_loaded(*found);
            return S_OK;
          })
          .get(),
      &token);
  webview->add_ProcessFailed(
      win::handler<ICoreWebView2ProcessFailedEventHandler,
                   IID_ICoreWebView2ProcessFailedEventHandler>(
          [weak, label, address, script](ICoreWebView2* sender,
                                         ICoreWebView2ProcessFailedEventArgs* args) -> HRESULT {
            COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
            if (!args || FAILED(args->get_ProcessFailedKind(&kind))) return S_OK;
            auto impl = weak.lock();
            if (!impl) return S_OK;
            WindowEntry* found = impl->find_window(label);
            if (!found || found->recreating) return S_OK;
            if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) {
              // This web view is closed for good: a new controller, with a new browser
              // process, takes its place. Not from inside the event: from the queue.
              found->recreating = true;
              impl->queue->post([weak, label, address, script] {
                auto app = weak.lock();
                if (!app) return;
                WindowEntry* again = app->find_window(label);
                if (!again) return;
                if (again->controller) again->controller->Close();
                again->controller = {};
                again->webview = {};
                win::page_replaced(*again);
                create_controller(*app, label, address, script);
              });
            } else if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED ||
                       kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE) {
              sender->Reload();
            }
            // Frame, GPU and utility processes come back by themselves.
            return S_OK;
          })
          .get(),
      &token);
}

}  // namespace webshell::win

namespace webshell {

namespace {

void create_controller(Application::Impl& app, const std::string& label,
                       const std::wstring& address, const std::string& script) {
  WindowEntry* entry = app.find_window(label);
  if (!entry || !app.environment) return;
  std::weak_ptr<Application::Impl> weak = app.self;
  const HRESULT started = app.environment->CreateCoreWebView2Controller(
      entry->window,
      win::handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                   IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
          [weak, label, address, script](HRESULT result,
                                         ICoreWebView2Controller* controller) -> HRESULT {
            auto impl = weak.lock();
            if (!impl) return S_OK;
            WindowEntry* found = impl->find_window(label);
            if (!found) {  // the window closed meanwhile
              if (controller) controller->Close();
              return S_OK;
            }
            if (FAILED(result) || !controller)
              web_view_failed(label, "create the web view", FAILED(result) ? result : E_POINTER);
            found->controller = ComPtr<ICoreWebView2Controller>::share(controller);
            found->recreating = false;
            if (FAILED(controller->get_CoreWebView2(found->webview.put())) || !found->webview)
              web_view_failed(label, "reach the web view", E_NOINTERFACE);
            fit_web_view(*found);

            // The shell switches developer tools on only when a page asks (toggle_devtools).
            ComPtr<ICoreWebView2Settings> settings;
            if (SUCCEEDED(found->webview->get_Settings(settings.put())) && settings)
              settings->put_AreDevToolsEnabled(FALSE);
            win::watch_web_view(*impl, *found, address, script);
            if (auto attached = impl->calls->attach(found->webview.get(), impl->environment.get());
                !attached) {
              std::fprintf(stderr, "cannot connect the command bridge to the window %s: %s\n",
                           label.c_str(), attached.error().c_str());
              std::fflush(stderr);
              std::abort();
            }
            // The address loads once the script is in place, so the first document has it.
            ComPtr<ICoreWebView2> webview = found->webview;
            const auto navigate = [webview, address] { webview->Navigate(address.c_str()); };
            if (script.empty()) {
              navigate();
              return S_OK;
            }
            const HRESULT added = webview->AddScriptToExecuteOnDocumentCreated(
                win::top_frame_only(script).c_str(),
                win::handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
                             IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
                    [label, navigate](HRESULT done, LPCWSTR) -> HRESULT {
                      if (FAILED(done)) web_view_failed(label, "add the page script", done);
                      navigate();
                      return S_OK;
                    })
                    .get());
            if (FAILED(added)) web_view_failed(label, "add the page script", added);
            return S_OK;
          })
          .get());
  if (FAILED(started)) web_view_failed(label, "create the web view", started);
}

}  // namespace

std::expected<void, std::string> WindowBuilder::build() {
  Application::Impl& app = app_.impl();
  if (!app.environment) return std::unexpected("the application has no web view environment");
  if (auto usable =
          check_window_settings(label_, app.find_window(label_) != nullptr, width_, height_);
      !usable)
    return std::unexpected(usable.error());
  const std::string address = window_address(url_);
  // The bundle first, then the window's own script; both in the top-level document only.
  std::string script;
  if (app.config.script_interface) script = app.script_bundle;
  if (!init_script_.empty()) {
    if (!script.empty()) script += "\n;\n";
    script += init_script_;
  }

  auto type = window_class(app);
  if (!type) return std::unexpected(type.error());
  auto entry = std::make_unique<WindowEntry>();
  entry->label = label_;
  entry->title = win::wide(title_);
  // A minimum that is no positive size of the usual range is none, as on GTK.
  const auto usable_minimum = [](double side) { return side > 0 && side < 1e6 ? side : 0.0; };
  entry->min_width = usable_minimum(min_width_);
  entry->min_height = usable_minimum(min_height_);
  WindowEntry* placed = entry.get();
  app.windows.push_back(std::move(entry));
  HWND window = CreateWindowExW(kExStyle, type->c_str(), placed->title.c_str(), kStyle,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr,
                                nullptr, GetModuleHandleW(nullptr), &app);
  if (!window) {
    const DWORD error = GetLastError();
    app.windows.pop_back();
    return std::unexpected("cannot create the window: " + win::system_message(error));
  }
  placed->window = window;

  // The restored size, in this monitor's pixels, and the window shown in its first state.
  const UINT dpi = GetDpiForWindow(window);
  const SIZE outer =
      win::window_size_for_client(win::physical_size(width_, height_, dpi), kStyle, kExStyle, dpi);
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  GetWindowPlacement(window, &placement);
  placement.rcNormalPosition.right = placement.rcNormalPosition.left + outer.cx;
  placement.rcNormalPosition.bottom = placement.rcNormalPosition.top + outer.cy;
  placement.showCmd = maximized_ ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
  SetWindowPlacement(window, &placement);
  UpdateWindow(window);

  create_controller(app, label_, win::wide(address), script);
  return {};
}

}  // namespace webshell
