// The backend's side of a web view against a fake ICoreWebView2: scripts (and so events) wait
// for the page, keep their order, and are dropped with a document that is replaced; render
// process failures reload. The handlers are the ones the backend registers on a real web view.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "fake_core_webview2.h"
#include "win/application_win.h"
#include "win/text_win.h"
#include "win/window_win.h"

namespace {

using orlix::test::ComObject;
using webshell::win::ComPtr;

// Keeps the handlers the backend registers, records the scripts it runs and its reloads.
class RecordingWebView final : public orlix::test::FakeCoreWebView2Base {
 public:
  std::vector<std::string> scripts;
  int reloads = 0;
  ComPtr<ICoreWebView2ContentLoadingEventHandler> content_loading;
  ComPtr<ICoreWebView2NavigationCompletedEventHandler> navigation_completed;
  ComPtr<ICoreWebView2ProcessFailedEventHandler> process_failed;

  HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script,
                                          ICoreWebView2ExecuteScriptCompletedHandler*) override {
    scripts.push_back(webshell::win::utf8(script));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Reload() override {
    ++reloads;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2ContentLoadingEventHandler* handler,
                                               EventRegistrationToken* token) override {
    content_loading = ComPtr<ICoreWebView2ContentLoadingEventHandler>::share(handler);
    token->value = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                          EventRegistrationToken* token) override {
    navigation_completed = ComPtr<ICoreWebView2NavigationCompletedEventHandler>::share(handler);
    token->value = 2;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                              EventRegistrationToken* token) override {
    process_failed = ComPtr<ICoreWebView2ProcessFailedEventHandler>::share(handler);
    token->value = 3;
    return S_OK;
  }

  // What the engine does: a new document starts, then it has loaded.
  void start_document() { content_loading->Invoke(this, nullptr); }
  void finish_document() { navigation_completed->Invoke(this, nullptr); }
};

class FailedProcess final : public ComObject<ICoreWebView2ProcessFailedEventArgs,
                                               IID_ICoreWebView2ProcessFailedEventArgs> {
 public:
  explicit FailedProcess(COREWEBVIEW2_PROCESS_FAILED_KIND kind) : kind_(kind) {}
  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) override {
    *kind = kind_;
    return S_OK;
  }

 private:
  COREWEBVIEW2_PROCESS_FAILED_KIND kind_;
};

// An application with one window "main" whose web view is the fake, as the backend holds it
// once the controller exists (no real window or controller: none is read here).
struct Fixture {
  std::shared_ptr<webshell::Application::Impl> app =
      std::make_shared<webshell::Application::Impl>();
  RecordingWebView* webview = new RecordingWebView;
  webshell::win::WindowEntry* entry = nullptr;

  Fixture() {
    app->self = app;
    app->queue = *webshell::win::UiQueue::create();
    app->backend = std::make_shared<webshell::win::ApplicationBackend>(app, app->queue);
    webshell::Application::Impl* raw = app.get();
    app->platform = std::make_unique<webshell::win::PlatformWin>([raw] {
      std::vector<webshell::win::WindowEntry*> list;
      for (auto& e : raw->windows) list.push_back(e.get());
      return list;
    });
    app->events = std::make_unique<webshell::EventHub>(*app->platform);
    auto made = std::make_unique<webshell::win::WindowEntry>();
    made->label = "main";
    made->webview = ComPtr<ICoreWebView2>::adopt(webview);
    entry = made.get();
    app->windows.push_back(std::move(made));
    webshell::win::watch_web_view(*app, *entry, L"https://app.example/", "");
  }
  ~Fixture() { app->queue->close(); }

  void run_ui_work() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
};

TEST(WebViewScripts, WaitForThePageAndKeepTheirOrder) {
  Fixture f;
  ASSERT_TRUE(f.webview->content_loading && f.webview->navigation_completed &&
              f.webview->process_failed);
  f.webview->start_document();
  EXPECT_TRUE(f.app->platform->run_script("main", "one"));
  EXPECT_TRUE(f.app->platform->run_script("main", "two"));
  EXPECT_TRUE(f.webview->scripts.empty());  // the document is still loading
  f.webview->finish_document();
  EXPECT_EQ(f.webview->scripts, (std::vector<std::string>{"one", "two"}));
  EXPECT_TRUE(f.app->platform->run_script("main", "three"));  // loaded: at once
  EXPECT_EQ(f.webview->scripts.back(), "three");
  EXPECT_FALSE(f.app->platform->run_script("other", "x"));  // no such web view
}

TEST(WebViewScripts, AreDroppedWithTheDocumentTheyWereMeantFor) {
  Fixture f;
  f.webview->start_document();
  f.webview->finish_document();
  f.webview->start_document();  // a navigation: the next document is on its way
  f.app->platform->run_script("main", "for the old one");
  f.webview->start_document();  // and replaced again before it loaded
  f.app->platform->run_script("main", "for the new one");
  f.webview->finish_document();
  EXPECT_EQ(f.webview->scripts, (std::vector<std::string>{"for the new one"}));
}

TEST(WebViewEvents, ReachTheListenersOfTheCurrentDocumentOnly) {
  Fixture f;
  f.webview->start_document();
  f.webview->finish_document();
  f.app->events->listen("main", "progress", 7);
  // From another thread, as a download's progress arrives.
  const webshell::AppHandle handle(f.app->backend);
  std::thread([&] { handle.emit("progress", "{\"n\":1}"); }).join();
  f.run_ui_work();
  ASSERT_EQ(f.webview->scripts.size(), 1u);
  // The listener's handler, the event and the payload (as a string literal) in the script.
  EXPECT_NE(f.webview->scripts[0].find("(7,"), std::string::npos);
  EXPECT_NE(f.webview->scripts[0].find("progress"), std::string::npos);
  EXPECT_NE(f.webview->scripts[0].find(R"(\"n\":1)"), std::string::npos);
  // A new document has none of the old one's listeners.
  f.webview->start_document();
  f.webview->finish_document();
  handle.emit("progress", "{\"n\":2}");
  f.run_ui_work();
  EXPECT_EQ(f.webview->scripts.size(), 1u);
}

TEST(WebViewCalls, TheCallingWebViewIsKnownByItsLabel) {
  Fixture f;
  webshell::win::CommandRunner runner(*f.app);
  EXPECT_EQ(runner.label_of(f.webview), "main");
  auto* stranger = new RecordingWebView;
  EXPECT_EQ(runner.label_of(stranger), std::nullopt);
  stranger->Release();
  EXPECT_EQ(runner.label_of(nullptr), std::nullopt);
}

TEST(WebViewProcesses, ARenderProcessThatEndedOrHangsIsReloaded) {
  struct Case {
    COREWEBVIEW2_PROCESS_FAILED_KIND kind;
    int reloads;
  };
  const Case cases[] = {
      {COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED, 1},
      {COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE, 1},
      {COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED, 0},  // comes back by itself
      {COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED, 0},
  };
  for (const Case& c : cases) {
    Fixture f;
    auto* failed = new FailedProcess(c.kind);
    f.webview->process_failed->Invoke(f.webview, failed);
    failed->Release();
    EXPECT_EQ(f.webview->reloads, c.reloads) << "kind " << c.kind;
  }
}

TEST(WebViewProcesses, ABrowserProcessThatEndedClosesTheOldControllerOnce) {
  Fixture f;
  auto* failed = new FailedProcess(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
  f.webview->process_failed->Invoke(f.webview, failed);
  f.webview->process_failed->Invoke(f.webview, failed);  // reported twice: one recovery
  failed->Release();
  EXPECT_TRUE(f.entry->recreating);
  EXPECT_EQ(f.webview->reloads, 0);
  f.run_ui_work();
  // The old web view is let go; without an environment (none here) no new one follows.
  EXPECT_FALSE(f.entry->webview);
}

}  // namespace
