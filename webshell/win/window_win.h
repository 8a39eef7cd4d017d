// The window's side of a web view once its controller exists. UI thread only.
#pragma once

#include <string>

#include "win/application_win.h"

namespace webshell::win {

// What a web view does on its own in WebView2 (new windows, downloads, the failure page,
// spelling, the browser keys) stays as it is. This adds to `entry`'s web view: scripts for the
// page wait until its document has loaded; a new document drops the scripts meant for the old
// one and forgets its listeners and resources; a render process that ended or hangs is
// reloaded; when the browser process ended, a new controller with `script` and `address`
// takes the old one's place.
void watch_web_view(Application::Impl& app, WindowEntry& entry, const std::wstring& address,
                    const std::string& script);

}  // namespace webshell::win
