// The command bridge's and the asset scheme's transport on WebView2. Page calls arrive as fetch
// POSTs to the call scheme (core/bridge_protocol.h says what their URLs hold), packaged assets
// as GETs of the asset scheme; both reach WebResourceRequested of the web view they came from.
// A call is judged (command, engine-set Origin header, calling web view) before anything else;
// only a granted POST that carries this process's bridge key has its body read (on a worker),
// and only then does the command run, on the UI thread. Answers are deferred responses, sent in
// arrival order. UI thread only, except where a member says otherwise.
#pragma once

#include <windows.h>

#include <WebView2.h>

#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/bridge_protocol.h"

namespace webshell {
struct Config;
class Args;
}  // namespace webshell

namespace webshell::win {

class CallBridge {
 public:
  // What the bridge needs of the running application, supplied by it.
  class Host {
   public:
    virtual ~Host() = default;
    virtual const Config& config() const = 0;
    virtual const std::string& bridge_key() const = 0;
    // The label of the window and web view that `webview` belongs to; nullopt when unknown.
    virtual std::optional<std::string> label_of(ICoreWebView2* webview) const = 0;
    // Runs a granted call (bridge::route_call). The command may answer after it returned: it
    // then returns an Answer with `later` set and calls `later` once, on the UI thread.
    using LaterAnswer = std::function<void(bridge::Answer)>;
    virtual bridge::Answer run(std::string_view command, std::string_view label, Args& args,
                               LaterAnswer later) = 0;
    // Runs `work` on the UI thread soon. Safe from any thread; false once the message loop
    // can no longer take work (the work is then dropped).
    virtual bool post_to_ui(std::function<void()> work) = 0;
  };

  explicit CallBridge(Host& host);
  CallBridge(const CallBridge&) = delete;
  CallBridge& operator=(const CallBridge&) = delete;
  ~CallBridge();

  // Filters both schemes' requests of `webview` (documents only: workers get no bridge) and
  // handles its WebResourceRequested events; `environment` makes the responses. Both must
  // outlive the bridge's use of them. The error text says which step failed, with its HRESULT.
  std::expected<void, std::string> attach(ICoreWebView2* webview,
                                          ICoreWebView2Environment* environment);

  // One request of either scheme: what the event handler calls, and what tests call with fake
  // objects. Always S_OK once the request is answered or its answer is deferred.
  HRESULT handle(ICoreWebView2* sender, ICoreWebView2WebResourceRequestedEventArgs* args,
                 ICoreWebView2Environment* environment);

 private:
  struct Call;
  void read_body(const std::shared_ptr<Call>& call, IStream* stream);
  void answer_ready_calls();

  Host& host_;
  std::deque<std::shared_ptr<Call>> queue_;  // granted calls, in arrival order
  bool answering_ = false;
  // Points at the bridge while it lives; a worker reading a body holds it weakly.
  std::shared_ptr<CallBridge*> alive_;
  struct Attached;
  // shared_ptr: its destructor needs no complete Attached where the inline constructor is seen
  std::vector<std::shared_ptr<Attached>> attached_;  // web views and their event tokens
};

// The two custom schemes as the environment's options register them: the call scheme
// (secure, with an authority, allowed from `call_origins` and the asset origin) and the asset
// scheme (secure, with an authority). Error text with the HRESULT of the failed step.
std::expected<void, std::string> register_schemes(ICoreWebView2EnvironmentOptions* options,
                                                  const std::vector<std::wstring>& call_origins);

// `script` wrapped so that it runs in the top-level document only: WebView2 runs a
// document-created script in every frame.
std::wstring top_frame_only(std::string_view script);

}  // namespace webshell::win
