// What the menu module shares with the tray module: the names of menu kinds, and the reaction
// to an activated item (its event to the page). UI thread only.
#pragma once

#include <optional>
#include <string_view>

#include "modules/dispatch.h"
#include "webshell/backend.h"

namespace webshell::modules {

// Sent to the web view that made the item: {id, rid} (rid: the page's handle, or null).
inline constexpr std::string_view kMenuActivatedEvent = "webshell://menu-activated";

std::string_view menu_kind_name(MenuKind kind);  // "Menu", "Submenu", "MenuItem", ...
std::optional<MenuKind> menu_kind_from_name(std::string_view name);

// Flips a check item's mark and reports the activation to the item's web view.
MenuActivated menu_activation(ModuleContext& context);

}  // namespace webshell::modules
