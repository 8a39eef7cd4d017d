// Application-wide events: the listeners that pages registered (per web view, per event name)
// and the fan-out of an emitted event to them, in emission order. UI thread only; emitting
// from another thread goes through AppHandle, which posts here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "webshell/backend.h"

namespace webshell {

class EventHub {
 public:
  explicit EventHub(webshell::Platform& platform) : platform_(platform) {}

  // A page's handler `handler_id` (chosen by the page's script bundle) now listens to `event`.
  void listen(std::string_view webview_label, std::string event, std::uint64_t handler_id);
  void unlisten(std::string_view webview_label, std::string_view event, std::uint64_t handler_id);

  // Delivers `payload_json` (JSON text) to every listener of `event`; with `target`, only to
  // the listeners in the web view of that label.
  void emit(std::string_view event, std::string_view payload_json,
            std::optional<std::string_view> target = std::nullopt);

  // The web view's document was replaced: its listeners are gone with it.
  void forget_webview(std::string_view webview_label);

  // Event names pages may use: letters, digits, "-", "/", ":", "_" (so "app://progress" works).
  static bool valid_event_name(std::string_view event);

 private:
  struct Listener {
    std::string webview;
    std::string event;
    std::uint64_t handler_id;
  };
  webshell::Platform& platform_;
  std::vector<Listener> listeners_;
};

}  // namespace webshell
