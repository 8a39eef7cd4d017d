#include "setup_hook.h"

#include <memory>
#include <utility>

#include "embedded.h"
#include "panel_address.h"
#include "startup.h"
#include "update_slot.h"
#include "webshell/window.h"

namespace orlix {

webshell::SetupHook make_setup_hook(std::string panel_address, std::string title) {
  return [panel_address = std::move(panel_address), title = std::move(title)](
             webshell::Application& app) -> std::expected<void, std::string> {
    // Before the window exists, so no page can find the update commands without their record.
    app.state().manage(std::make_unique<UpdateSlot>());

    auto address = resolve_panel_address(panel_address);
    if (!address) fatal_stop("invalid ORLIX_PANEL_URL", address.error());

    return webshell::WindowBuilder(app, "main", std::move(*address))
        .title(title)
        .inner_size(1280, 800)
        .min_inner_size(480, 360)
        .maximized(true)
        .initialization_script(std::string(kBridgeScript))
        .build();
  };
}

}  // namespace orlix
