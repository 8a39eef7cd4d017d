// The speech commands: native text-to-speech through the outside program spd-say, found with
// `which`. Bodies run on the UI thread (one page call at a time); the helpers are pure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "webshell/result.h"

namespace orlix {

webshell::CommandResult tts_available();
webshell::CommandResult tts_speak(const std::string& text, const std::optional<std::string>& lang,
                                  float rate);
webshell::CommandResult tts_stop();

}  // namespace orlix
