#include "setup_hook.h"

#include <memory>
#include <utility>

#include "embedded.h"
#include "update_slot.h"
#include "webshell/window.h"

namespace orlix {

webshell::SetupHook make_setup_hook(webshell::WindowUrl panel, std::string title) {
  return [panel = std::move(panel), title = std::move(title)](
             webshell::Application& app) -> std::expected<void, std::string> {
    // Before the window exists, so no page can find the update commands without their record.
    app.state().manage(std::make_unique<UpdateSlot>());

    return webshell::WindowBuilder(app, "main", panel)
        .title(title)
        .inner_size(1280, 800)
        .min_inner_size(480, 360)
        .maximized(true)
        .initialization_script(std::string(kBridgeScript))
        .build();
  };
}

}  // namespace orlix
