// The speech commands: native text-to-speech through the outside program spd-say, found with
// `which`. The bodies wait for outside programs (each wait bounded), so the shell runs them on
// the speech thread (run_speech_job), one after another; they may be called from any one
// thread at a time.
#pragma once

#include <cstdint>
#include <functional>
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

// Runs `job` on the speech thread after every job posted before it. Any thread. At exit the
// jobs not yet started are dropped and every child that the speech commands started and that
// is still running (a stuck speaker, a hung cancel step) is ended and reaped.
void run_speech_job(std::function<void()> job);

}  // namespace orlix
