// The tray module's event: clicks on a tray icon reach the web view that made it. UI thread
// only.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "modules/dispatch.h"
#include "webshell/backend.h"

namespace webshell::modules {

// Payload {id, rid, button: "Left" | "Right" | "Middle", position: {x, y}}; rid is the page's
// handle on the icon, or null.
inline constexpr std::string_view kTrayClickEvent = "webshell://tray-click";

// Reports clicks on the icon `tray_id` to `webview`.
std::function<void(const TrayClick&)> tray_click_reporter(ModuleContext& context,
                                                          std::string_view webview,
                                                          std::string tray_id);

}  // namespace webshell::modules
