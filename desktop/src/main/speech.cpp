#include "speech.h"

#include "process.h"
#include "speech_arguments.h"

namespace orlix {
namespace {

// What the first tts_available call learnt; set once and kept for the life of the process.
// Page calls arrive one after another on the UI thread, so plain flags suffice.
bool tts_probe_done = false;
bool tts_probe_ok = false;

// Asks `which` whether spd-say can be found. A start or wait failure reads as "no".
bool tts_backend() {
  const auto pid = start_process(probe_command(), Streams::null_device, /*search_path=*/true);
  if (!pid) return false;
  const auto status = wait_process(*pid);
  return status && *status == 0;
}

// Silences current speech and waits for spd-say to finish doing so; its outcome is ignored.
void cancel_speech() {
  const auto pid = start_process(cancel_command(), Streams::inherit, /*search_path=*/true);
  if (pid) (void)wait_process(*pid);
}

}  // namespace

webshell::CommandResult tts_available() {
  if (!tts_probe_done) {
    tts_probe_ok = tts_backend();
    tts_probe_done = true;
  }
  return nlohmann::json(tts_probe_ok);
}

webshell::CommandResult tts_speak(const std::string& text, const std::optional<std::string>& lang,
                                  float rate) {
  if (!tts_backend()) return std::unexpected(std::string("no tts backend"));
  const std::string spoken = cut_to_scalar_values(text, kSpokenTextLimit);
  if (is_blank(spoken)) return nlohmann::json(nullptr);
  cancel_speech();
  const auto pid =
      start_process(speak_command(spoken, lang, rate), Streams::null_device, /*search_path=*/true);
  if (!pid) return std::unexpected(pid.error());
  // Not waited for: the UI loop's child watch reaps it whenever it ends.
  release_process(*pid);
  return nlohmann::json(nullptr);
}

webshell::CommandResult tts_stop() {
  if (tts_backend()) cancel_speech();
  return nlohmann::json(nullptr);
}

}  // namespace orlix
