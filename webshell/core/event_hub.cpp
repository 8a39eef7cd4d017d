// Fan-out of application-wide events to the listeners that pages registered.
#include "core/event_hub.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace webshell {

namespace {

// A JSON (and so JavaScript) string literal; invalid UTF-8 is replaced, never thrown on.
std::string string_literal(std::string_view text) {
  return nlohmann::json(std::string(text)).dump(-1, ' ', false,
                                                nlohmann::json::error_handler_t::replace);
}

// Calls the script bundle's delivery function in the page. The payload travels as a string
// literal and is parsed in the page, so no payload text can become script.
std::string delivery_script(std::uint64_t handler_id, std::string_view event,
                            std::string_view payload_json) {
  std::string script = "(function(s){s&&s.__deliver&&s.__deliver(";
  script += std::to_string(handler_id);
  script += ',';
  script += string_literal(event);
  script += ',';
  script += string_literal(payload_json);
  script += ")})(window.__WEBSHELL__)";
  return script;
}

}  // namespace

bool EventHub::valid_event_name(std::string_view event) {
  if (event.empty()) return false;
  return std::all_of(event.begin(), event.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '-' || c == '/' || c == ':' || c == '_';
  });
}

void EventHub::listen(std::string_view webview_label, std::string event,
                      std::uint64_t handler_id) {
  const bool known = std::any_of(listeners_.begin(), listeners_.end(), [&](const Listener& l) {
    return l.webview == webview_label && l.event == event && l.handler_id == handler_id;
  });
  if (!known) listeners_.push_back({std::string(webview_label), std::move(event), handler_id});
}

void EventHub::unlisten(std::string_view webview_label, std::string_view event,
                        std::uint64_t handler_id) {
  std::erase_if(listeners_, [&](const Listener& l) {
    return l.webview == webview_label && l.event == event && l.handler_id == handler_id;
  });
}

void EventHub::emit(std::string_view event, std::string_view payload_json,
                    std::optional<std::string_view> target) {
  // Collected first: run_script may reach back into the hub (a web view that is gone).
  std::vector<Listener> receivers;
  for (const auto& l : listeners_)
    if (l.event == event && (!target || l.webview == *target)) receivers.push_back(l);
  for (const auto& l : receivers) {
    std::optional<bool> delivered =
        platform_.deliver_event(l.webview, l.handler_id, event, payload_json);
    if (!delivered)
      delivered = platform_.run_script(l.webview, delivery_script(l.handler_id, event, payload_json));
    if (!*delivered)
      forget_webview(l.webview);
  }
}

void EventHub::forget_webview(std::string_view webview_label) {
  std::erase_if(listeners_, [&](const Listener& l) { return l.webview == webview_label; });
}

}  // namespace webshell
