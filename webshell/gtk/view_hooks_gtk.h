// Extra set-up for the web context and for every web view the backend makes, given by code
// linked into the executable beside the backend (a test build links its certificate trust this
// way, so the product's files carry none of it). Hooks are added before main() runs, from
// static initialisers, and run on the UI thread.
#pragma once

#include <webkit2/webkit2.h>

namespace webshell::gtk {

struct ViewHooks {
  void (*context_made)(WebKitWebContext* context) = nullptr;  // once, after the schemes
  void (*view_made)(WebKitWebView* view) = nullptr;           // each window's and popup's web view
};

// Adds `hooks` after those added before. Returns true, so that a static can be initialised
// with the call.
bool add_view_hooks(ViewHooks hooks);

void run_context_hooks(WebKitWebContext* context);
void run_view_hooks(WebKitWebView* view);

}  // namespace webshell::gtk
