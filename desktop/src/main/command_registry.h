// The command registry: the shell's six commands by their exact names, the decoding of their
// arguments in declaration order, and the hand-off to their bodies. The handler runs on the UI
// thread, one page call at a time, and never lets an exception out; where the bridge allows a
// later answer, the speech bodies run on the speech thread instead (speech.h).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "update_slot.h"
#include "webshell/app_handle.h"
#include "webshell/invoke.h"
#include "webshell/result.h"

namespace orlix {

// The bodies the registry calls with decoded arguments. The defaults are the shell's own
// (speech.h, update.h); tests plug in recording ones.
struct CommandBodies {
  std::function<webshell::CommandResult()> tts_available;
  std::function<webshell::CommandResult(const std::string& text,
                                        const std::optional<std::string>& lang, float rate)>
      tts_speak;
  std::function<webshell::CommandResult()> tts_stop;
  std::function<webshell::CommandResult(UpdateSlot& slot, const std::string& filename,
                                        std::uint64_t total)>
      orlix_update_begin;
  std::function<webshell::CommandResult(const webshell::AppHandle& app, UpdateSlot& slot,
                                        std::string_view data)>
      orlix_update_chunk;
  std::function<webshell::CommandResult(const webshell::AppHandle& app, UpdateSlot& slot)>
      orlix_update_install;
};

CommandBodies shell_command_bodies();

// The handler to register with the window shell. nullopt for a name that is not one of the six.
webshell::CommandHandler make_command_handler(CommandBodies bodies = shell_command_bodies());

}  // namespace orlix
