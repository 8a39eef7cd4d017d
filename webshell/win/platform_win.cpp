// Window and monitor state read from Win32. Win32 speaks physical pixels for a per-monitor
// aware process, as the modules do; the scale factor is the dpi over 96.
#include "win/platform_win.h"

#include <windows.h>

#include <WebView2.h>

#include "win/application_win.h"
#include "win/text_win.h"
#include "win/window_metrics_win.h"

namespace webshell::win {

namespace {

using webshell::Extent;
using webshell::Monitor;
using webshell::Point;

// Reads 144 dpi as 1.5. A dpi of 0, which GetDpiForWindow returns for an invalid window, becomes
// 1.0, so nobody divides by a zero scale.
double scale_of(UINT dpi) { return dpi ? static_cast<double>(dpi) / kBaseDpi : 1.0; }

UINT monitor_dpi(HMONITOR monitor) {
  // GetDpiForMonitor lives in shcore.dll; the window of the monitor is not at hand here, so
  // the system dpi stands in where the monitor's own is unknown.
  using GetDpi = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  // Looked up once, at the first call. The module is never freed, because the cached function
  // pointer is only valid while shcore.dll stays loaded.
  static const GetDpi get_dpi = [] {
    HMODULE shcore = LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return shcore ? reinterpret_cast<GetDpi>(
                        reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")))
                  : nullptr;
  }();
  UINT x = 0, y = 0;
  if (get_dpi && SUCCEEDED(get_dpi(monitor, 0 /* MDT_EFFECTIVE_DPI */, &x, &y)) && x) return x;
  return GetDpiForSystem();
}

// Gives nullopt when the handle no longer names a monitor, for example after it was unplugged.
std::optional<Monitor> monitor_state(HMONITOR handle) {
  MONITORINFOEXW info{};
  // The size tells GetMonitorInfoW that this is the larger EX structure; without it szDevice would
  // not be filled in.
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(handle, &info)) return std::nullopt;
  Monitor m;
  m.name = utf8(info.szDevice);
  m.scale_factor = scale_of(monitor_dpi(handle));
  const RECT& r = info.rcMonitor;
  const RECT& w = info.rcWork;
  // Virtual screen coordinates, so they can be negative: a monitor left of the primary one with
  // left -1920 and right 0 has position -1920 and width 1920.
  m.position = {static_cast<double>(r.left), static_cast<double>(r.top)};
  m.size = {static_cast<double>(r.right - r.left), static_cast<double>(r.bottom - r.top)};
  m.work_area_position = {static_cast<double>(w.left), static_cast<double>(w.top)};
  m.work_area_size = {static_cast<double>(w.right - w.left), static_cast<double>(w.bottom - w.top)};
  return m;
}

// `list` carries the address of the caller's vector through EnumDisplayMonitors. A monitor whose
// state cannot be read is left out, and TRUE keeps the enumeration going to the next one.
BOOL CALLBACK collect_monitor(HMONITOR monitor, HDC, LPRECT, LPARAM list) {
  if (auto m = monitor_state(monitor)) reinterpret_cast<std::vector<Monitor>*>(list)->push_back(*m);
  return TRUE;
}

std::optional<std::string> theme_name() {
  // The apps' light theme switch of the personalisation settings; absent before Windows 10.
  DWORD light = 1, size = sizeof light;
  // RRF_RT_REG_DWORD makes a value of another type fail like a missing one, so `light` is read
  // only after it was really filled.
  if (RegGetValueW(HKEY_CURRENT_USER,
                   L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                   L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size) != ERROR_SUCCESS)
    return std::nullopt;
  return light ? "light" : "dark";
}

webshell::WindowState window_state(const WindowEntry& entry) {
  webshell::WindowState s;
  HWND window = entry.window;
  s.label = entry.label;
  const int length = GetWindowTextLengthW(window);
  // One unit more than the length, since GetWindowTextW counts the terminating zero in its limit.
  // Should the title shrink between the two calls, c_str() below ends at the first zero and the
  // unused rest is not reported.
  std::wstring title(static_cast<std::size_t>(length) + 1, L'\0');
  GetWindowTextW(window, title.data(), length + 1);
  s.title = utf8(title.c_str());
  s.scale_factor = scale_of(GetDpiForWindow(window));
  RECT client{}, outer{};
  GetClientRect(window, &client);
  GetWindowRect(window, &outer);
  // The client area's own corner, moved to screen coordinates, because GetClientRect knows nothing
  // of the window's place on the screen.
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  s.inner_position = {static_cast<double>(origin.x), static_cast<double>(origin.y)};
  // A client rectangle starts at 0,0, so right and bottom already are the width and height.
  s.inner_size = {static_cast<double>(client.right), static_cast<double>(client.bottom)};
  s.outer_position = {static_cast<double>(outer.left), static_cast<double>(outer.top)};
  s.outer_size = {static_cast<double>(outer.right - outer.left),
                  static_cast<double>(outer.bottom - outer.top)};
  const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
  const LONG_PTR ex_style = GetWindowLongPtrW(window, GWL_EXSTYLE);
  s.maximized = IsZoomed(window);
  s.minimized = IsIconic(window);
  s.focused = GetForegroundWindow() == window;
  s.decorated = (style & WS_CAPTION) != 0;
  s.resizable = (style & WS_THICKFRAME) != 0;
  s.maximizable = (style & WS_MAXIMIZEBOX) != 0;
  s.minimizable = (style & WS_MINIMIZEBOX) != 0;
  s.closable = (style & WS_SYSMENU) != 0;
  s.visible = IsWindowVisible(window);
  s.enabled = IsWindowEnabled(window);
  s.always_on_top = (ex_style & WS_EX_TOPMOST) != 0;
  s.theme = theme_name();
  // The nearest monitor is taken, so a window dragged outside every screen still reports one.
  s.current_monitor = monitor_state(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST));
  return s;
}

void execute(ICoreWebView2* webview, const std::string& script) {
  // Nobody waits for the result; ExecuteScript keeps the order of the calls.
  webview->ExecuteScript(wide(script).c_str(), nullptr);
}

}  // namespace

// The list holds pointers to entries, so the result stays usable after the temporary list is gone,
// for as long as the entry itself lives.
WindowEntry* PlatformWin::find(std::string_view label) const {
  for (WindowEntry* entry : windows_())
    if (entry->label == label) return entry;
  return nullptr;
}

std::vector<webshell::WindowState> PlatformWin::windows() const {
  std::vector<webshell::WindowState> states;
  for (WindowEntry* entry : windows_()) states.push_back(window_state(*entry));
  return states;
}

// Each window counts as one web view under the window's own label.
std::vector<webshell::WebviewState> PlatformWin::webviews() const {
  std::vector<webshell::WebviewState> states;
  for (WindowEntry* entry : windows_()) {
    webshell::WebviewState s;
    s.label = entry->label;
    s.window_label = entry->label;
    RECT bounds{};
    // Without a controller the window's client area stands in for the bounds. Both are relative to
    // the client area, not to the screen.
    if (entry->controller)
      entry->controller->get_Bounds(&bounds);
    else
      GetClientRect(entry->window, &bounds);
    s.position = {static_cast<double>(bounds.left), static_cast<double>(bounds.top)};
    s.size = {static_cast<double>(bounds.right - bounds.left),
              static_cast<double>(bounds.bottom - bounds.top)};
    states.push_back(std::move(s));
  }
  return states;
}

std::vector<webshell::Monitor> PlatformWin::monitors() const {
  std::vector<Monitor> list;
  EnumDisplayMonitors(nullptr, nullptr, collect_monitor, reinterpret_cast<LPARAM>(&list));
  return list;
}

std::optional<webshell::Monitor> PlatformWin::primary_monitor() const {
  // The primary monitor has its top left corner at 0,0 of the virtual screen, so that point finds
  // it.
  return monitor_state(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY));
}

std::optional<webshell::Point> PlatformWin::cursor_position() const {
  POINT at{};
  if (!GetCursorPos(&at)) return std::nullopt;
  return Point{static_cast<double>(at.x), static_cast<double>(at.y)};
}

bool PlatformWin::toggle_maximize(std::string_view window_label) {
  WindowEntry* entry = find(window_label);
  if (!entry) return false;
  ShowWindow(entry->window, IsZoomed(entry->window) ? SW_RESTORE : SW_MAXIMIZE);
  return true;
}

bool PlatformWin::toggle_devtools(std::string_view webview_label) {
  WindowEntry* entry = find(webview_label);
  if (!entry || !entry->webview) return false;
  // The developer tools window is the web view's own: it opens here, and the user closes it.
  ComPtr<ICoreWebView2Settings> settings;
  // Failing to get the settings does not stop the window from being opened below.
  if (SUCCEEDED(entry->webview->get_Settings(settings.put())) && settings)
    settings->put_AreDevToolsEnabled(TRUE);
  entry->webview->OpenDevToolsWindow();
  return true;
}

bool PlatformWin::run_script(std::string_view webview_label, std::string script) {
  WindowEntry* entry = find(webview_label);
  if (!entry) return false;
  // A script also waits while older ones are still queued, even on a ready page, or it would
  // overtake them. True therefore means sent or queued, not that the script ran.
  if (!entry->page_ready || !entry->webview || !entry->waiting_scripts.empty()) {
    entry->waiting_scripts.push_back(std::move(script));
    return true;
  }
  execute(entry->webview.get(), script);
  return true;
}

// Without a web view the scripts stay queued and the page still counts as ready.
void page_loaded(WindowEntry& entry) {
  entry.page_ready = true;
  if (!entry.webview) return;
  while (!entry.waiting_scripts.empty()) {
    // Taken off the queue before it is sent, so no script goes out twice. With A and B waiting, a
    // script C that arrives while A is being sent finds B in the queue, lines up behind it, and
    // this loop sends it too.
    const std::string script = std::move(entry.waiting_scripts.front());
    entry.waiting_scripts.pop_front();
    execute(entry.webview.get(), script);
  }
}

// Must run before scripts for the new document are handed in, since it empties the whole queue;
// those that follow wait until page_loaded.
void page_replaced(WindowEntry& entry) {
  entry.page_ready = false;
  entry.waiting_scripts.clear();
}

}  // namespace webshell::win
