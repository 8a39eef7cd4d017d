// The installer hand-off commands: begin and chunk (the download) and install (the launch).
// Bodies run on the UI thread; they reach the shared record through `slot`.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "update_slot.h"
#include "webshell/app_handle.h"
#include "webshell/result.h"

namespace orlix {

webshell::CommandResult orlix_update_begin(UpdateSlot& slot, const std::string& filename,
                                           std::uint64_t total);
webshell::CommandResult orlix_update_chunk(const webshell::AppHandle& app, UpdateSlot& slot,
                                           std::string_view data);
webshell::CommandResult orlix_update_install(const webshell::AppHandle& app, UpdateSlot& slot);

}  // namespace orlix
