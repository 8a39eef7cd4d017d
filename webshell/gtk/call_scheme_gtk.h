// The command bridge's transport on WebKitGTK: page calls arrive as fetch POSTs to the call
// scheme (core/bridge_protocol.h says what their URLs hold). Each request is judged (command,
// engine-set Origin, calling web view) before anything else; only a granted request that
// carries this process's bridge key (in its URL) has its body read, and only then does the
// command run. Answers go back in arrival order. UI thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/bridge_protocol.h"
#include "gtk/owned_gtk.h"

namespace webshell {
struct Config;
class Args;
}  // namespace webshell

namespace webshell::gtk {

class CallBridge {
 public:
  // What the bridge needs of the running application, supplied by it.
  class Host {
   public:
    virtual ~Host() = default;
    virtual const Config& config() const = 0;
    virtual const std::string& bridge_key() const = 0;
    // The label of the window and web view that `webview` belongs to; nullopt when unknown.
    virtual std::optional<std::string> label_of(WebKitWebView* webview) const = 0;
    // Runs a granted call (bridge::route_call).
    virtual bridge::Answer run(std::string_view command, std::string_view label, Args& args) = 0;
    // Like run, but the command may answer after it returned: it then returns an Answer with
    // `later` set and calls `later` once, on the UI thread. The bridge goes on with the next
    // calls meanwhile. By default the call is answered at once.
    using LaterAnswer = std::function<void(bridge::Answer)>;
    virtual bridge::Answer run_deferrable(std::string_view command, std::string_view label,
                                          Args& args, LaterAnswer later) {
      (void)later;
      return run(command, label, args);
    }
  };

  explicit CallBridge(Host& host) : host_(host) {}
  CallBridge(const CallBridge&) = delete;
  CallBridge& operator=(const CallBridge&) = delete;

  void register_scheme(WebKitWebContext* context);
  void handle(WebKitURISchemeRequest* request);

 private:
  struct Call;
  void refuse(WebKitURISchemeRequest* request, unsigned status, std::string_view text,
              const char* origin);
  void read_body(const std::shared_ptr<Call>& call, Owned<GInputStream> body);
  void answer_ready_calls();
  static void answer_call(Call& call, bridge::Answer answer);

  Host& host_;
  std::deque<std::shared_ptr<Call>> queue_;  // granted calls, in arrival order
  bool answering_ = false;
};

}  // namespace webshell::gtk
