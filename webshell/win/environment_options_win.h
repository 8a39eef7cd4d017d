// The options the web view's environment is created with: the defaults of the SDK that this
// build compiles against, and the custom scheme registrations (call and asset schemes) that
// register_schemes puts in. A COM object with the SDK's semantics; UI thread only.
#pragma once

#include <windows.h>

#include <WebView2.h>

#include "win/com_win.h"

namespace webshell::win {

// A new options object (one reference, the caller's). It answers QueryInterface for
// ICoreWebView2EnvironmentOptions and ICoreWebView2EnvironmentOptions4.
ComPtr<ICoreWebView2EnvironmentOptions> make_environment_options();

}  // namespace webshell::win
