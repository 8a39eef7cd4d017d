// stand-ins until the bridge lands; deleted then
#include "win/call_bridge_win.h"

#include "win/text_win.h"

namespace webshell::win {

// Both types must be complete before the destructor below, because destroying a unique_ptr to
// Attached needs its definition.
struct CallBridge::Call {};
struct CallBridge::Attached {};

CallBridge::~CallBridge() = default;

std::expected<void, std::string> CallBridge::attach(ICoreWebView2*, ICoreWebView2Environment*) {
  return {};
}

HRESULT CallBridge::handle(ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs*,
                           ICoreWebView2Environment*) {
  // The event gets neither a response nor a deferral.
  return E_NOTIMPL;
}

std::expected<void, std::string> register_schemes(ICoreWebView2EnvironmentOptions*,
                                                  const std::vector<std::wstring>&) {
  return {};
}

std::wstring top_frame_only(std::string_view script) {
  // The braces also confine the script's top-level let and const names to this block.
  return L"if (window.self === window.top) {\n" + wide(script) + L"\n}\n";
}

}  // namespace webshell::win
