// The command bridge's transport: page calls arrive as fetch POSTs to
// "webshell-ipc://localhost/<percent-encoded command>". Each request is judged (command,
// engine-set Origin, calling web view) before anything else; only a granted request that
// carries this process's bridge key (in its URL) has its body read, and only then
// does the command run.
// Answers go back in arrival order. UI thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <deque>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace webshell {
struct Config;
class Args;
}  // namespace webshell

namespace webshell::gtk {

inline constexpr std::string_view kCallScheme = "webshell-ipc";
inline constexpr std::string_view kCallUrl = "webshell-ipc://localhost/";

// What a call URL's query says. The script bundle calls
// "webshell-ipc://localhost/<command>?key=<bridge key>" and adds "&body=bytes" for raw bytes.
// A call with a long string argument sends that string as the body, as the page holds it (no
// JSON text of it is made): "&member=<name>&args=<the JSON text of the rest>", both
// percent-encoded, with the member written as "" there. The key travels in the URL, not in a
// header, because a header list that the page passes to fetch is built and checked by the
// engine for every call; page script sees no URL of the bundle's calls.
struct CallType {
  std::string_view key;  // a view into the URL; empty when it carries none
  bool bytes = false;
  std::optional<std::string> member;  // decoded; set when the body is that member's value
  std::string args;                   // decoded; the JSON text beside such a body
};
CallType parse_call_query(std::string_view url);

// The command named by a call URL: everything after "webshell-ipc://localhost/" up to the
// query, with its percent escapes decoded. nullopt when the URL is not a call URL (another
// host).
std::optional<std::string> command_from_call_url(std::string_view url);

// Compares without an early exit, so the time taken says nothing about the key.
bool same_bridge_key(std::string_view given, std::string_view key);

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
    // Runs a granted call. The answer is 200 with the command's value, or an error status
    // with the error text as a JSON string.
    struct Answer {
      unsigned status;
      nlohmann::json value;
      bool later = false;  // the answer comes through `later` instead (see run_deferrable)
    };
    virtual Answer run(std::string_view command, std::string_view label, Args& args) = 0;
    // Like run, but the command may answer after it returned: it then returns an Answer with
    // `later` set and calls `later` once, on the UI thread. The bridge goes on with the next
    // calls meanwhile. By default the call is answered at once.
    using LaterAnswer = std::function<void(Answer)>;
    virtual Answer run_deferrable(std::string_view command, std::string_view label, Args& args,
                                  LaterAnswer later) {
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
  void read_body(const std::shared_ptr<Call>& call, GInputStream* body);
  void answer_ready_calls();
  static void answer_call(Call& call, Host::Answer answer);

  Host& host_;
  std::deque<std::shared_ptr<Call>> queue_;  // granted calls, in arrival order
  bool answering_ = false;
};

}  // namespace webshell::gtk
