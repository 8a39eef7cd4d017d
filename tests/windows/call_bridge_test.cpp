// The command bridge and the asset scheme on WebView2, driven with fake requests: which calls
// are refused (and that a refusal reads no body and runs nothing), how granted calls are read
// and answered, in which order deferred answers go out, the packaged assets, the request
// filters and handler of a web view, and the schemes registered with the environment.
#include "win/call_bridge_win.h"
#include "win/text_win.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "fake_webview2.h"
#include "webshell/args.h"
#include "webshell/config.h"

namespace orlix::test {
namespace {

using webshell::Args;
using webshell::win::CallBridge;
using webshell::win::wide;
using webshell::win::utf8;
namespace bridge = webshell::bridge;

// The test thread stands in for the UI thread, a single-threaded apartment.
class Apartment final : public ::testing::Environment {
 public:
  // CoInitializeEx answers S_FALSE when the thread already has a matching apartment, and SUCCEEDED
  // accepts that too. Either way the call must be balanced by one CoUninitialize, which TearDown
  // makes.
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
  void TearDown() override { CoUninitialize(); }
};
// Initialised before main, so the environment is registered by the time the tests run. GoogleTest
// owns the object from here on, so nothing in this file deletes it.
[[maybe_unused]] const auto* const kApartment = ::testing::AddGlobalTestEnvironment(new Apartment);

// Shared by FakeHost and call_uri. The "another host" and "wrong key" rows below spell the key out
// by hand and have to change with it.
constexpr std::string_view kKey = "0123456789abcdef";
constexpr std::string_view kRemote = "https://app.example.test";

// The buffer starts at the encoder's worst case. `size` goes in as the capacity and comes back as
// the bytes written, and the resize then cuts off the unused tail.
std::string compress(const std::string& text) {
  std::string out(BrotliEncoderMaxCompressedSize(text.size()), '\0');
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW,
                                    BROTLI_MODE_GENERIC, text.size(),
                                    reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                                    reinterpret_cast<std::uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

// The main window may call "greet" and "echo" from the packaged page and the remote origin;
// "secret" is granted to no one.
webshell::Config make_config() {
  webshell::Config config;
  webshell::acl::PermissionTable table;
  table.permissions.push_back({"allow-calls", {"greet", "echo"}, {}});
  // The permission exists in the table, but the capability below names only "allow-calls". A
  // refused "secret" therefore shows a known command that nobody holds, not an unknown one.
  table.permissions.push_back({"allow-secret", {"secret"}, {}});
  webshell::acl::Capability main;
  main.identifier = "main";
  main.windows = {"main"};
  main.local = true;
  main.remote = {std::string(kRemote)};
  main.permissions = {"allow-calls"};
  // The table and the capability are single objects, passed as spans of length one. If the build
  // fails, the expectation records the error and the config goes out with its default access
  // table.
  auto access = webshell::acl::AccessTable::build(std::span(&table, 1), std::span(&main, 1));
  EXPECT_TRUE(access) << access.error();
  if (access) config.access = std::move(*access);
  return config;
}

// The application side: labels of the known web views, the commands run (with what their
// arguments said), and work posted to the UI thread, run when the test says so.
class FakeHost final : public CallBridge::Host {
 public:
  // One executed command. `later` is kept so that a test can still answer after run() has
  // returned.
  struct Run {
    std::string command, label, args;  // args: member "text", or the raw bytes
    CallBridge::Host::LaterAnswer later;
  };

  FakeHost() : config_(make_config()) {}

  const webshell::Config& config() const override { return config_; }
  const std::string& bridge_key() const override { return key_; }
  // Only the address of main_view() has a label. Any other sender yields nullopt, which the bridge
  // must treat as a caller without rights.
  std::optional<std::string> label_of(ICoreWebView2* webview) const override {
    if (webview == main_view()) return "main";
    return std::nullopt;
  }
  // The call is recorded before `fail` and `answer_later` are looked at, so a command that throws
  // or answers late still shows up in `runs`. With both flags set, the exception wins.
  bridge::Answer run(std::string_view command, std::string_view label, Args& args,
                     LaterAnswer later) override {
    std::string seen;
    if (args.is_raw()) {
      // The bytes are copied by range, not as a C string, so a NUL inside them survives.
      seen.assign(args.raw().begin(), args.raw().end());
    } else if (auto text = args.get("text"); text && *text) {
      // The lookup and the member it found are tested separately before the double dereference.
      // Without a "text" member, or with one that is not a string, `seen` stays empty.
      seen = std::string((**text).as_string().value_or(""));
    }
    runs.push_back({std::string(command), std::string(label), seen, later});
    if (fail) throw std::runtime_error("the command broke");
    // The third field says that the answer will come through `later`; status 0 and the null value
    // are not sent to the page.
    if (answer_later) return {0, nullptr, true};
    return answer;
  }
  // May be called from a worker thread, so it only queues the work under the lock. Nothing runs
  // until the test thread calls run_posted().
  bool post_to_ui(std::function<void()> work) override {
    const std::lock_guard lock(mutex_);
    posted_.push_back(std::move(work));
    posted_changed_.notify_all();
    return true;
  }

  // Waits (a few seconds at most) for work posted from another thread and runs it here.
  bool run_posted() {
    std::function<void()> work;
    {
      std::unique_lock lock(mutex_);
      // The predicate covers spurious wakeups as well as work queued before the wait began. After
      // ten seconds with an empty queue the result is false, so a lost hand-over fails the test
      // instead of hanging it.
      if (!posted_changed_.wait_for(lock, std::chrono::seconds(10),
                                    [this] { return !posted_.empty(); }))
        return false;
      work = std::move(posted_.front());
      posted_.pop_front();
    }
    // Runs after the lock is released: the work may call post_to_ui() itself, and locking the same
    // std::mutex twice on one thread would deadlock.
    work();
    return true;
  }

  // Invented addresses that serve as identities only. They may be passed on and compared, but a
  // method call through one would touch memory that is not there.
  static ICoreWebView2* main_view() { return reinterpret_cast<ICoreWebView2*>(0x1000); }
  static ICoreWebView2* other_view() { return reinterpret_cast<ICoreWebView2*>(0x2000); }

  // config() returns a reference to the same object, so a change made here is visible to a bridge
  // that was constructed earlier.
  webshell::Config& config_for_change() { return config_; }
  std::vector<Run> runs;
  // The default answer is a string, so an unchanged host leads to a reply with status 203, not
  // 200.
  bridge::Answer answer{200, "hello"};
  bool answer_later = false;
  bool fail = false;

 private:
  webshell::Config config_;
  std::string key_{kKey};
  // Guards `posted_` alone. `runs` and the flags have no lock, so commands have to run on the
  // test's thread.
  std::mutex mutex_;
  std::condition_variable posted_changed_;
  std::deque<std::function<void()>> posted_;
};

std::wstring call_uri(std::string_view command, std::string_view query = "") {
  return wide("webshell-ipc://localhost/" + std::string(command) + "?key=" +
                  std::string(kKey) + std::string(query));
}

// What send() leaves behind. The references keep the event and the stream alive, so a test can
// look at them again after later requests or a late answer.
struct Sent {
  ComPtr<FakeRequestEvent> event;
  ComPtr<FakeStream> body;
  HRESULT result;
};

class CallBridgeTest : public ::testing::Test {
 protected:
  // One request through the bridge, as the web view `sender` would send it.
  Sent send(std::wstring uri, std::wstring method, std::optional<std::string> origin,
            std::string body = "", ICoreWebView2* sender = FakeHost::main_view(),
            bool failing_body = false) {
    auto request = ComPtr<FakeRequest>::adopt(new FakeRequest(std::move(uri), std::move(method)));
    // Without an origin the header is absent altogether, which is a different case from the
    // literal text "null" that a sandboxed frame sends.
    if (origin) request->headers().SetHeader(L"Origin", wide(*origin).c_str());
    auto stream = ComPtr<FakeStream>::adopt(new FakeStream(std::move(body), failing_body));
    request->set_content(stream);
    // All events of one test share this counter, which is how completed_as() can tell the order in
    // which deferrals of different requests were completed.
    auto event = ComPtr<FakeRequestEvent>::adopt(new FakeRequestEvent(request, &completions_));
    const HRESULT result = bridge_.handle(sender, event.get(), environment_.get());
    return {event, stream, result};
  }

  // Declared before the bridge, which is constructed from it. Members are destroyed in reverse
  // order, so the bridge also goes first and never outlives its host.
  FakeHost host_;
  CallBridge bridge_{host_};
  ComPtr<FakeEnvironment> environment_ = ComPtr<FakeEnvironment>::adopt(new FakeEnvironment);
  int completions_ = 0;
};

// Each row departs from a granted call in a single respect, so the status and text show which
// check refused it: 403 for caller, command or host, 405 for the method, 400 for the key. The
// wrong key differs only in the case of its last letter, which pins an exact comparison. For a
// foreign host the message quotes the whole URI in place of a command name.
TEST_F(CallBridgeTest, RefusesBeforeTheBodyIsRead) {
  const std::string remote(kRemote);
  const struct {
    const char* what;
    std::wstring uri;
    const wchar_t* method;
    std::optional<std::string> origin;
    ICoreWebView2* sender;
    unsigned status;
    std::string text;
  } cases[] = {
      {"no Origin", call_uri("greet"), L"POST", std::nullopt, FakeHost::main_view(), 403,
       "Command greet not allowed by ACL"},
      {"foreign origin", call_uri("greet"), L"POST", "https://evil.example", FakeHost::main_view(),
       403, "Command greet not allowed by ACL"},
      {"sandboxed frame", call_uri("greet"), L"POST", "null", FakeHost::main_view(), 403,
       "Command greet not allowed by ACL"},
      {"command granted to no one", call_uri("secret"), L"POST", remote, FakeHost::main_view(),
       403, "Command secret not allowed by ACL"},
      {"another host", L"webshell-ipc://elsewhere/greet?key=0123456789abcdef", L"POST", remote,
       FakeHost::main_view(), 403,
       "Command webshell-ipc://elsewhere/greet?key=0123456789abcdef not allowed by ACL"},
      {"unknown web view", call_uri("greet"), L"POST", remote, FakeHost::other_view(), 403,
       "Command greet not allowed by ACL"},
      {"GET", call_uri("greet"), L"GET", remote, FakeHost::main_view(), 405,
       "the command bridge takes POST requests only"},
      {"GET from the packaged page", call_uri("greet"), L"GET", "webshell://localhost",
       FakeHost::main_view(), 405, "the command bridge takes POST requests only"},
      {"no key", L"webshell-ipc://localhost/greet", L"POST", remote, FakeHost::main_view(), 400,
       "the call did not come through the script interface"},
      {"wrong key", L"webshell-ipc://localhost/greet?key=0123456789abcdeF", L"POST", remote,
       FakeHost::main_view(), 400, "the call did not come through the script interface"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Sent sent = send(c.uri, c.method, c.origin, R"({"text":"x"})", c.sender);
    EXPECT_EQ(sent.result, S_OK);
    const FakeResponse* response = sent.event->response();
    ASSERT_NE(response, nullptr) << "a refusal is answered at once";
    EXPECT_EQ(response->status, static_cast<int>(c.status));
    EXPECT_EQ(response->body, c.text);
    EXPECT_EQ(response->header(L"Content-Type"), L"text/plain;charset=UTF-8");
    // The caller's own origin is echoed even on a refusal, since a browser would otherwise hide
    // the error text from the page's script. A request without an Origin gets no such header.
    EXPECT_EQ(response->header(L"Access-Control-Allow-Origin"),
              c.origin ? wide(*c.origin) : L"");
    EXPECT_EQ(sent.event->deferral(), nullptr) << "a refusal needs no deferral";
    // Checked at both ends: the request was never asked for its content, and the stream saw no
    // read from any thread.
    EXPECT_EQ(sent.event->request().content_reads(), 0);
    EXPECT_TRUE(sent.body->readers().empty());
  }
  EXPECT_TRUE(host_.runs.empty()) << "a refused call ran";
}

TEST_F(CallBridgeTest, AnswersGrantedCallsByTheirKind) {
  // The command's value decides the form of a successful reply. A string goes out bare as text
  // with 203, so "hello" is five bytes without quotes, while any other value goes out as JSON with
  // 200, null included. An error keeps its own status and is sent as text.
  const struct {
    const char* what;
    // In the last row `args` decodes to {"text":""} and `member=text` names the member that the
    // body fills, so the command reads "the whole text" where the JSON had an empty string.
    std::string query;
    // The raw row gives its length of 3 explicitly, because the first byte is NUL and a plain
    // literal would end there.
    std::string body;
    unsigned answer_status;
    webshell::Json answer;  // the command's value
    int status;
    const wchar_t* type;
    std::string reply;
    std::string seen;  // what the command read of its arguments
  } cases[] = {
      {"string value", "", R"({"text":"hi"})", 200, "hello", 203,
       L"text/plain;charset=UTF-8", "hello", "hi"},
      {"other value", "", R"({"text":"hi"})", 200, webshell::Json{{"n", 1}}, 200,
       L"application/json", R"({"n":1})", "hi"},
      {"error", "", R"({"text":"hi"})", 400, "it failed", 400, L"text/plain;charset=UTF-8",
       "it failed", "hi"},
      {"raw bytes", "&body=bytes", std::string("\x00\xff\x01", 3), 200, nullptr, 200,
       L"application/json", "null", std::string("\x00\xff\x01", 3)},
      {"a long string apart from its JSON", "&member=text&args=%7B%22text%22%3A%22%22%7D",
       "the whole text", 200, "ok", 203, L"text/plain;charset=UTF-8", "ok",
       "the whole text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The host is shared by all rows, so without this the count of one run below would fail from
    // the second row on.
    host_.runs.clear();
    host_.answer = {c.answer_status, c.answer};
    const Sent sent = send(call_uri("echo", c.query), L"POST", std::string(kRemote), c.body);
    EXPECT_EQ(sent.result, S_OK);
    ASSERT_EQ(host_.runs.size(), 1u);
    EXPECT_EQ(host_.runs[0].command, "echo");
    EXPECT_EQ(host_.runs[0].label, "main");
    EXPECT_EQ(host_.runs[0].args, c.seen);
    const FakeResponse* response = sent.event->response();
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->status, c.status);
    EXPECT_EQ(response->body, c.reply);
    EXPECT_EQ(response->header(L"Content-Type"), c.type);
    EXPECT_EQ(response->header(L"Access-Control-Allow-Origin"), wide(kRemote));
    // A granted call takes a deferral even when, as here, it is answered before handle() returns.
    // It must be completed exactly once, or the page's request would stay open.
    ASSERT_NE(sent.event->deferral(), nullptr);
    EXPECT_EQ(sent.event->deferral()->completions(), 1);
  }
}

TEST_F(CallBridgeTest, ABodyThatCannotBeReadIsAnErrorReplyAndRunsNothing) {
  // The call passes every access check, from the packaged page this time, so the failing stream is
  // the only thing that can stop it.
  const Sent sent = send(call_uri("echo"), L"POST", "webshell://localhost", "{}",
                         FakeHost::main_view(), /*failing_body=*/true);
  ASSERT_NE(sent.event->response(), nullptr);
  EXPECT_EQ(sent.event->response()->status, 400);
  EXPECT_NE(sent.event->response()->body.find("could not be read"), std::string::npos);
  EXPECT_EQ(sent.event->response()->header(L"Access-Control-Allow-Origin"),
            L"webshell://localhost");
  // The error path has to complete the deferral as well; otherwise the page would wait for a reply
  // that is already set.
  EXPECT_EQ(sent.event->deferral()->completions(), 1);
  EXPECT_TRUE(host_.runs.empty());
}

TEST_F(CallBridgeTest, ACommandThatThrowsIsAnsweredAndTheNextOneRuns) {
  host_.fail = true;
  // The exception leaves FakeHost::run and must end inside the bridge, as it may not cross the COM
  // call that delivered the request. The page gets a 500 in its place.
  const Sent broken = send(call_uri("echo"), L"POST", std::string(kRemote), "{}");
  host_.fail = false;
  const Sent next = send(call_uri("echo"), L"POST", std::string(kRemote), "{}");
  ASSERT_NE(broken.event->response(), nullptr);
  EXPECT_EQ(broken.event->response()->status, 500);
  EXPECT_EQ(broken.event->deferral()->completions(), 1);
  ASSERT_NE(next.event->response(), nullptr);
  // 203 because the host's default answer is a string. It shows that the failed call did not block
  // the queue.
  EXPECT_EQ(next.event->response()->status, 203);
}

TEST_F(CallBridgeTest, ALaterAnswerHoldsNoOneBehindIt) {
  host_.answer_later = true;
  // The command has run when send() returns but has given no value, so the request stays open with
  // its deferral pending.
  const Sent first = send(call_uri("greet"), L"POST", std::string(kRemote), R"({"text":"1"})");
  host_.answer_later = false;
  host_.answer = {200, "second"};
  const Sent second = send(call_uri("greet"), L"POST", std::string(kRemote), R"({"text":"2"})");
  ASSERT_EQ(host_.runs.size(), 2u);
  EXPECT_EQ(first.event->response(), nullptr) << "answered before its command did";
  EXPECT_EQ(first.event->deferral()->completions(), 0);
  ASSERT_NE(second.event->response(), nullptr);
  EXPECT_EQ(second.event->response()->body, "second");

  // Answers the first call once the second is finished. The list makes a JSON array, hence status
  // 200 and the body "[1,2]".
  host_.runs[0].later(bridge::Answer{200, {1, 2}});
  ASSERT_NE(first.event->response(), nullptr);
  EXPECT_EQ(first.event->response()->status, 200);
  EXPECT_EQ(first.event->response()->body, "[1,2]");
  EXPECT_EQ(first.event->deferral()->completions(), 1);
  // Sent first but completed second: the line orders the start of commands, not their answers.
  EXPECT_EQ(first.event->deferral()->completed_as(), 2);
  EXPECT_EQ(second.event->deferral()->completed_as(), 1);
}

TEST_F(CallBridgeTest, ALargeBodyIsReadOffTheUiThreadAndKeepsItsPlaceInLine) {
  // Larger than what is read at once, so the rest goes to a worker; the small call sent after
  // it waits for it.
  const std::string text(std::size_t{3} << 20, 'a');
  // The body is 3,145,728 letters plus 11 bytes of JSON around them.
  const Sent large = send(call_uri("echo"), L"POST", std::string(kRemote),
                          R"({"text":")" + text + R"("})");
  const Sent small = send(call_uri("echo"), L"POST", std::string(kRemote), R"({"text":"s"})");
  // Not a race with the worker: it can only post its result, and posted work waits until
  // run_posted() is called below.
  EXPECT_TRUE(host_.runs.empty()) << "a call ran before the one sent ahead of it";
  EXPECT_EQ(small.event->response(), nullptr);

  // A single piece of posted work has to run both calls, the large one first and then the small
  // one queued behind it.
  ASSERT_TRUE(host_.run_posted()) << "the worker never handed the body back";
  ASSERT_EQ(host_.runs.size(), 2u);
  EXPECT_EQ(host_.runs[0].args, text);
  EXPECT_EQ(host_.runs[1].args, "s");
  EXPECT_EQ(large.event->deferral()->completed_as(), 1);
  EXPECT_EQ(small.event->deferral()->completed_as(), 2);

  // The worker also wrote to this list. Reading it is in order only now, after its last read was
  // handed over through the host's mutex.
  const auto& readers = large.body->readers();
  ASSERT_GE(readers.size(), 2u);
  EXPECT_EQ(readers.front(), std::this_thread::get_id()) << "the first part is read at once";
  EXPECT_NE(readers.back(), std::this_thread::get_id()) << "the rest was read on the UI thread";
}

TEST_F(CallBridgeTest, AWorkerFinishingAfterTheBridgeIsGoneTouchesNothing) {
  // Held in an optional so that the test can destroy this bridge while its host lives on. The
  // fixture's own bridge takes no part.
  std::optional<CallBridge> bridge(std::in_place, host_);
  auto request = ComPtr<FakeRequest>::adopt(new FakeRequest(call_uri("echo"), L"POST"));
  request->headers().SetHeader(L"Origin", wide(kRemote).c_str());
  // A body of 1,048,576 letters plus 11 bytes has to exceed what is read at once. If it did not,
  // handle() would answer straight away and run_posted() would find nothing to run.
  request->set_content(ComPtr<FakeStream>::adopt(
      new FakeStream(R"({"text":")" + std::string(std::size_t{1} << 20, 'b') + R"("})")));
  auto event = ComPtr<FakeRequestEvent>::adopt(new FakeRequestEvent(request));
  EXPECT_EQ(bridge->handle(FakeHost::main_view(), event.get(), environment_.get()), S_OK);
  // Destroyed while the body is still on its way. The worker's result arrives all the same, and
  // running it must notice that the bridge is gone instead of using it.
  bridge.reset();
  ASSERT_TRUE(host_.run_posted());
  EXPECT_TRUE(host_.runs.empty());
  EXPECT_EQ(event->response(), nullptr);
}

TEST_F(CallBridgeTest, ServesPackagedAssets) {
  auto& config = host_.config_for_change();
  // Static, so the compressed bytes stay in place for the rest of the run, even if an asset entry
  // merely points at them.
  static const std::string page = compress("<!doctype html><p>hi");
  static const std::string script = compress("console.log(1)");
  static const std::string image = compress("PNG");
  config.assets.add({"/index.html", "text/html", page});
  config.assets.add({"/app.js", "application/javascript", script});
  config.assets.add({"/logo.png", "image/png", image});
  // Bytes that do not decompress must give a 404 with a message, not a 200 with a partial or empty
  // body.
  config.assets.add({"/broken.css", "text/css", "not brotli"});
  config.content_security_policy = "default-src 'self'";
  // The rows fix how a path is found: "/" means /index.html, query and fragment are dropped, and
  // the host is compared without regard to case. Text types gain a charset and image/png does not.
  const struct {
    std::wstring uri;
    const wchar_t* method;
    int status;
    std::wstring type;
    std::string body;
  } cases[] = {
      {L"webshell://localhost/", L"GET", 200, L"text/html;charset=UTF-8", "<!doctype html><p>hi"},
      {L"webshell://localhost/index.html?x=1#top", L"GET", 200, L"text/html;charset=UTF-8",
       "<!doctype html><p>hi"},
      {L"webshell://LocalHost/app.js", L"GET", 200, L"application/javascript;charset=UTF-8",
       "console.log(1)"},
      {L"webshell://localhost/logo.png", L"GET", 200, L"image/png", "PNG"},
      {L"webshell://localhost/missing.js", L"GET", 404, L"text/plain;charset=UTF-8",
       "no such asset: /missing.js"},
      {L"webshell://elsewhere/index.html", L"GET", 404, L"text/plain;charset=UTF-8",
       "no such asset: /index.html"},
      {L"webshell://localhost/broken.css", L"GET", 404, L"text/plain;charset=UTF-8",
       "damaged asset: /broken.css"},
      {L"webshell://localhost/index.html", L"POST", 405, L"text/plain;charset=UTF-8",
       "the asset scheme takes GET requests only"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(utf8(c.uri) + " " + utf8(c.method));
    // Sent without an Origin, which would refuse a command but does not matter for an asset.
    const Sent sent = send(c.uri, c.method, std::nullopt);
    EXPECT_EQ(sent.result, S_OK);
    const FakeResponse* response = sent.event->response();
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->status, c.status);
    EXPECT_EQ(response->header(L"Content-Type"), c.type);
    EXPECT_EQ(response->body, c.body);
    // The policy goes with assets that are served; error replies carry none.
    EXPECT_EQ(response->header(L"Content-Security-Policy"),
              c.status == 200 ? L"default-src 'self'" : L"");
    EXPECT_EQ(sent.event->deferral(), nullptr);
    EXPECT_EQ(sent.event->request().content_reads(), 0);
  }
  EXPECT_TRUE(host_.runs.empty());
}

TEST(CallBridgeAttach, FiltersBothSchemesAndLetsGoOfTheHandler) {
  for (const bool modern : {true, false}) {
    SCOPED_TRACE(modern ? "runtime with request source kinds" : "older runtime");
    FakeHost host;
    // A raw pointer whose one reference belongs to the test. The release at the end of the loop
    // body must therefore bring the count to zero.
    FakeWebView* webview = FakeWebView::make(modern);
    auto environment = ComPtr<FakeEnvironment>::adopt(new FakeEnvironment);
    {
      CallBridge bridge(host);
      ASSERT_TRUE(bridge.attach(webview->view(), environment.get()));
      ASSERT_EQ(webview->filters.size(), 2u);
      EXPECT_EQ(webview->filters[0].uri, L"webshell-ipc://*");
      EXPECT_EQ(webview->filters[1].uri, L"webshell://*");
      // A runtime that knows request source kinds is asked for document requests only. On an older
      // one the filter is added without kinds, so the field stays unset.
      for (const auto& filter : webview->filters) {
        EXPECT_EQ(filter.context, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
        if (modern)
          EXPECT_EQ(filter.kinds, COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT);
        else
          EXPECT_FALSE(filter.kinds.has_value());
      }
      ASSERT_TRUE(webview->handler);

      // The handler reaches the bridge, which answers with the attached environment.
      auto request = ComPtr<FakeRequest>::adopt(new FakeRequest(call_uri("greet"), L"POST"));
      auto event = ComPtr<FakeRequestEvent>::adopt(new FakeRequestEvent(request));
      // The sender is the address the host has a label for, not this fake view. The request has no
      // Origin, so the 403 is proof enough that the handler got through to the bridge.
      EXPECT_EQ(webview->handler->Invoke(FakeHost::main_view(), event.get()), S_OK);
      ASSERT_NE(event->response(), nullptr);
      EXPECT_EQ(event->response()->status, 403);
    }
    // Leaving the block destroyed the bridge, which has to remove its handler with the token it
    // received when it was added.
    EXPECT_EQ(webview->removed_tokens, std::vector<std::int64_t>{FakeWebView::kToken});
    EXPECT_FALSE(webview->handler);
    EXPECT_EQ(webview->release(), 0u) << "the bridge kept a reference to the web view";
  }
}

TEST(CallBridgeAttach, AHandlerCalledAfterTheBridgeIsGoneDoesNothing) {
  FakeHost host;
  FakeWebView* webview = FakeWebView::make(true);
  auto environment = ComPtr<FakeEnvironment>::adopt(new FakeEnvironment);
  ComPtr<ICoreWebView2WebResourceRequestedEventHandler> kept;
  {
    CallBridge bridge(host);
    ASSERT_TRUE(bridge.attach(webview->view(), environment.get()));
    // This extra reference keeps the handler object alive beyond the bridge, so the handler itself
    // has to know that its bridge has ended.
    kept = webview->handler;  // as an engine still holding it for a moment would
  }
  auto request = ComPtr<FakeRequest>::adopt(new FakeRequest(call_uri("greet"), L"POST"));
  auto event = ComPtr<FakeRequestEvent>::adopt(new FakeRequestEvent(request));
  // S_OK with no response set leaves the request to the engine, as if nobody had handled it.
  EXPECT_EQ(kept->Invoke(FakeHost::main_view(), event.get()), S_OK);
  EXPECT_EQ(event->response(), nullptr);
  webview->release();
}

// Registration values as the environment reads them back.
struct Registered {
  std::wstring name;
  BOOL secure = FALSE, authority = FALSE;
  std::vector<std::wstring> origins;
};

Registered read_back(ICoreWebView2CustomSchemeRegistration* scheme) {
  Registered out;
  webshell::win::CoTaskString name;
  EXPECT_EQ(scheme->get_SchemeName(name.put()), S_OK);
  out.name = name.view();
  scheme->get_TreatAsSecure(&out.secure);
  scheme->get_HasAuthorityComponent(&out.authority);
  // Zero and null up front: if the call fails, the loop does nothing and CoTaskMemFree accepts the
  // null pointer.
  UINT32 count = 0;
  LPWSTR* origins = nullptr;
  EXPECT_EQ(scheme->GetAllowedOrigins(&count, &origins), S_OK);
  for (UINT32 i = 0; i < count; ++i) {
    // The text is copied before its memory is returned. The caller owns each string and also the
    // array, which goes last because it holds the pointers.
    out.origins.emplace_back(origins[i]);
    CoTaskMemFree(origins[i]);
  }
  CoTaskMemFree(origins);
  return out;
}

TEST(RegisterSchemes, BothSchemesSecureWithAnAuthorityAndTheirCallers) {
  auto* options = new FakeEnvironmentOptions;
  ASSERT_TRUE(webshell::win::register_schemes(
      options, {L"https://app.example.test", L"https://*.example.test"}));
  ASSERT_EQ(options->schemes.size(), 2u);
  const Registered calls = read_back(options->schemes[0].get());
  const Registered assets = read_back(options->schemes[1].get());
  EXPECT_EQ(calls.name, L"webshell-ipc");
  EXPECT_EQ(assets.name, L"webshell");
  for (const Registered& scheme : {calls, assets}) {
    EXPECT_TRUE(scheme.secure);
    EXPECT_TRUE(scheme.authority);
  }
  // The packaged page is added after the configured origins for the call scheme. For the asset
  // scheme it is the only origin, so remote pages may call commands but not load assets.
  EXPECT_EQ(calls.origins, (std::vector<std::wstring>{L"https://app.example.test",
                                                      L"https://*.example.test",
                                                      L"webshell://localhost"}));
  EXPECT_EQ(assets.origins, std::vector<std::wstring>{L"webshell://localhost"});
  options->schemes.clear();
  // A count of zero shows that register_schemes kept no reference to the options.
  EXPECT_EQ(options->Release(), 0u);

  auto* old_options = new FakeEnvironmentOptions;
  // Makes the options behave like a runtime without custom schemes. Registration must then fail
  // with an error that carries the code, here E_NOINTERFACE.
  old_options->without_schemes();
  const auto refused = webshell::win::register_schemes(old_options, {});
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("0x80004002"), std::string::npos) << refused.error();
  old_options->Release();
}

// The line break before the closing brace matters: the sample script ends in a // comment, which
// would otherwise swallow the brace.
TEST(TopFrameOnly, WrapsTheScriptInATopDocumentCheck) {
  EXPECT_EQ(webshell::win::top_frame_only("let a = 1; // the end"),
            L"if (window.self === window.top) {\nlet a = 1; // the end\n}\n");
  // Two UTF-8 bytes become the single character U+00E9. Widening byte by byte would give two.
  EXPECT_EQ(webshell::win::top_frame_only("\xc3\xa9"), L"if (window.self === window.top) {\n\u00e9\n}\n");
}

}  // namespace
}  // namespace orlix::test
